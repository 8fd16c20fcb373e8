// The demo callbook: serves the fictional stations of a station file on 127.0.0.1 in the QRZ
// and HamQTH XML forms, for the account DEMO / demo, until it is asked to end (SIGINT, SIGTERM
// or SIGHUP; on Windows Ctrl-C, Ctrl-Break or closing its console).
// Prints "PORT <n>" on its first line of output once it listens. --latency-ms MS answers every
// request after MS milliseconds, like a distant service, and --plain sends the answers
// uncompressed (for the benchmarks: compressing costs milliseconds of CPU an answer).
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "platform/end_request.h"
#include "support/fake_callbook.h"

namespace {

std::atomic<bool> g_bStop{false};

void OnEndRequest(corvane::platform::EEndRequest) {
    g_bStop = true;
}

// Blocks of "name=value" lines separated by blank lines; "#" starts a comment line.
int LoadStations(const std::string& u8Path, corvane::CFakeCallbook& callbook) {
    std::ifstream file(u8Path);
    if (!file)
        return -1;
    corvane::CStation station;
    int nCount = 0;
    auto flush = [&] {
        auto it = station.find("call");
        if (it != station.end()) {
            callbook.AddStation(it->second, station);
            ++nCount;
        }
        station.clear();
    };
    std::string u8Line;
    while (std::getline(file, u8Line)) {
        if (!u8Line.empty() && u8Line.back() == '\r')
            u8Line.pop_back();
        if (u8Line.empty()) {
            flush();
            continue;
        }
        if (u8Line[0] == '#')
            continue;
        const size_t nEquals = u8Line.find('=');
        if (nEquals != std::string::npos)
            station[u8Line.substr(0, nEquals)] = u8Line.substr(nEquals + 1);
    }
    flush();
    return nCount;
}

}  // namespace

int main(int argc, char** argv) {
    int nLatencyMs = 0;
    bool bPlain = false;
    for (bool bOption = true; bOption && argc > 2;) {
        const std::string u8Option = argv[1];
        bOption = false;
        if (u8Option == "--latency-ms") {
            nLatencyMs = std::atoi(argv[2]);
            argv += 2;
            argc -= 2;
            bOption = true;
        } else if (u8Option == "--plain") {
            bPlain = true;
            ++argv;
            --argc;
            bOption = true;
        }
    }
    if (argc != 2 || nLatencyMs < 0) {
        std::cerr << "usage: corvane-demo-callbook [--latency-ms MS] [--plain] STATIONS-FILE\n";
        return 2;
    }
    corvane::CFakeCallbook callbook;
    if (LoadStations(argv[1], callbook) <= 0) {
        std::cerr << "corvane-demo-callbook: no stations in " << argv[1] << "\n";
        return 1;
    }
    callbook.SetLatency(std::chrono::milliseconds(nLatencyMs));
    callbook.SetPlainAnswers(bPlain);
    callbook.AddAccount("DEMO", "demo");
    callbook.SetLoginMessage("Welcome to the Corvane demo callbook (fictional stations).");
    if (callbook.Start() != 0) {
        std::cerr << "corvane-demo-callbook: cannot listen on 127.0.0.1\n";
        return 1;
    }
    using corvane::platform::EEndRequest;
    const corvane::platform::CEndRequestWatch watch(
        {EEndRequest::kInterrupt, EEndRequest::kTerminate, EEndRequest::kHangUp}, OnEndRequest);
    std::cout << "PORT " << callbook.GetPort() << std::endl;
    // The server answers on threads of its own; this one only waits for the end.
    while (!g_bStop)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    callbook.Stop();
    return 0;
}

// Writes a generated ADIF log: corvane-bench-genlog OUT [--records N] [--distinct D] [--seed S]
// [--no-header]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "log_generator.h"

int main(int argc, char** argv) {
    corvane::SLogShape shape;
    std::string strOut;
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        const bool bHasValue = i + 1 < argc;
        if (strArg == "--records" && bHasValue) {
            shape.m_nRecords = std::atoll(argv[++i]);
        } else if (strArg == "--distinct" && bHasValue) {
            shape.m_nDistinctCalls = std::atoll(argv[++i]);
        } else if (strArg == "--seed" && bHasValue) {
            shape.m_nSeed = std::strtoull(argv[++i], nullptr, 10);
        } else if (strArg == "--no-header") {
            shape.m_bHeader = false;
        } else if (strOut.empty() && !strArg.empty() && strArg[0] != '-') {
            strOut = strArg;
        } else {
            strOut.clear();
            break;
        }
    }
    if (strOut.empty()) {
        std::fprintf(stderr,
                     "usage: corvane-bench-genlog OUT [--records N] [--distinct D] [--seed S] "
                     "[--no-header]\n");
        return 2;
    }
    if (corvane::WriteGeneratedLog(strOut, shape) != 0) {
        std::fprintf(stderr, "corvane-bench-genlog: cannot write %s\n", strOut.c_str());
        return 1;
    }
    return 0;
}

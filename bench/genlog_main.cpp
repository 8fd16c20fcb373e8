// Writes a generated ADIF log: corvane-bench-genlog OUT [--records N] [--distinct D] [--seed S]
// [--no-header] [--utf8] [--award-fields]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "log_generator.h"

// Options and the output path may come in any order. Exit status is 0 when the log is written, 1
// when writing fails and 2 for wrong usage.
int main(int argc, char** argv) {
    corvane::SLogShape shape;
    std::string u8Out;
    for (int i = 1; i < argc; ++i) {
        const std::string u8Arg = argv[i];
        const bool bHasValue = i + 1 < argc;
        // An option lacking its value matches no branch, since it also starts with '-', and ends
        // in the final else.
        if (u8Arg == "--records" && bHasValue) {
            shape.m_nRecords = std::atoll(argv[++i]);
        } else if (u8Arg == "--distinct" && bHasValue) {
            shape.m_nDistinctCalls = std::atoll(argv[++i]);
        } else if (u8Arg == "--seed" && bHasValue) {
            shape.m_nSeed = std::strtoull(argv[++i], nullptr, 10);
        } else if (u8Arg == "--no-header") {
            shape.m_bHeader = false;
        } else if (u8Arg == "--utf8") {
            shape.m_bUtf8 = true;
        } else if (u8Arg == "--award-fields") {
            shape.m_bAwardFields = true;
        } else if (u8Out.empty() && !u8Arg.empty() && u8Arg[0] != '-') {
            u8Out = u8Arg;
        } else {
            // An empty u8Out is the mark of wrong usage. Leaving the loop at once keeps a later
            // argument from filling it again: for "a.adi b.adi c.adi" the second path clears it
            // and the third is not looked at.
            u8Out.clear();
            break;
        }
    }
    if (u8Out.empty()) {
        std::fprintf(stderr,
                     "usage: corvane-bench-genlog OUT [--records N] [--distinct D] [--seed S] "
                     "[--no-header] [--utf8] [--award-fields]\n");
        return 2;
    }
    if (corvane::WriteGeneratedLog(u8Out, shape) != 0) {
        std::fprintf(stderr, "corvane-bench-genlog: cannot write %s\n", u8Out.c_str());
        return 1;
    }
    return 0;
}

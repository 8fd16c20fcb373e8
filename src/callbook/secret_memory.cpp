#include "callbook/secret_memory.h"

#include <sodium.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace corvane {

namespace {

template <typename TString>
void WipeBuffer(TString& text) {
    // The characters past the size belong to the string too: writing them through resize is
    // defined, and the whole buffer is then overwritten at once.
    text.resize(text.capacity());
    sodium_memzero(text.data(), text.size() * sizeof(typename TString::value_type));
    text.clear();
}

}  // namespace

void WipeSecret(std::string& u8Text) {
    WipeBuffer(u8Text);
}

void WipeSecret(std::u16string& strText) {
    WipeBuffer(strText);
}

int KeepSecretsFromDumps() {
#ifdef __linux__
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : -1;
#else
    return -1;
#endif
}

bool AreSecretsKeptFromDumps() {
#ifdef __linux__
    return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
#else
    return false;
#endif
}

}  // namespace corvane

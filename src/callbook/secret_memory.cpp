#include "callbook/secret_memory.h"

#include <sodium.h>

#include "platform/private_memory.h"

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
    return platform::KeepMemoryPrivate();
}

bool AreSecretsKeptFromDumps() {
    return platform::IsMemoryPrivate();
}

}  // namespace corvane

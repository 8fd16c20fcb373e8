#pragma once

#include <string>

namespace corvane {

// Overwrites the whole buffer a string holds (its capacity, not only its size) with zeros in a
// way the compiler keeps (libsodium's sodium_memzero), then empties it. For a password and
// every text built from it, once it has been used.
void WipeSecret(std::string& u8Text);
void WipeSecret(std::u16string& strText);

// Wipes one string when it goes out of scope, however the scope ends.
class CWipeOnExit {
public:
    explicit CWipeOnExit(std::string& u8Text) : m_pU8Text(&u8Text) {}
    explicit CWipeOnExit(std::u16string& strText) : m_pText(&strText) {}
    ~CWipeOnExit() {
        if (m_pU8Text != nullptr)
            WipeSecret(*m_pU8Text);
        if (m_pText != nullptr)
            WipeSecret(*m_pText);
    }
    CWipeOnExit(const CWipeOnExit&) = delete;
    CWipeOnExit& operator=(const CWipeOnExit&) = delete;

private:
    std::string* m_pU8Text = nullptr;
    std::u16string* m_pText = nullptr;
};

// Makes the process non-dumpable (Linux: prctl PR_SET_DUMPABLE 0; Windows: its access list
// keeps other processes of the user out, see platform::KeepMemoryPrivate): no core dump is
// written and no other process of the user may attach to it or read its memory, so a secret
// the process holds does not leave it that way. Called before a secret is read or typed in, and
// kept for the rest of the process's life, as freed memory may still hold one. 0, or -1 when the
// system refused.
int KeepSecretsFromDumps();

// Whether the process is non-dumpable now.
bool AreSecretsKeptFromDumps();

}  // namespace corvane

#pragma once

#include <string>

namespace corvane {

// What the login needs of the user. The window shows the message line and the "Site
// credentials" dialog; corvane-cli prints and prompts; tests script the answers.
class ISessionUi {
public:
    virtual ~ISessionUi() = default;
    // Replaces the text of the message line.
    virtual void SetMessageLine(const std::u16string& strText) = 0;
    // Asks for the site, user ID and password. Save stores them in the settings store (as the
    // dialog does) and gives true; any other ending gives false and stores nothing.
    virtual bool AskCredentials() = 0;
    // The same question for the fallback service, named by its site label: Save stores
    // "FallbackCall" and "FallbackPassword" (the site stays) and gives true.
    virtual bool AskFallbackCredentials(const std::u16string& strSiteLabel) = 0;
};

}  // namespace corvane

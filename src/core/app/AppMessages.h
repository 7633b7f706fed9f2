#pragma once
// The application's fixed messages by number. The windows show them with the message dialog; the core
// only says which caption, text and kind of colour belong to a number, so the CLI and the tests can
// produce the same texts without widgets.

#include <QString>

namespace lumir {

struct AppMessageText {
    QString Caption;
    QString Text;
    bool Error = true; // shown in the error colour; otherwise in the text colour
};

// Every number without a message of its own gets the "not logged in" message; callers pass 0 for it.
AppMessageText AppMessage(int Code);

} // namespace lumir

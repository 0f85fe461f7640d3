// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/ErrorAlert.h"

#include "Engine/Core/CCoreException.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Core/Toolbox.h"
#include "Platform/MessageBox.h"

namespace {

// Builds the alert's text from an error number and two string-list entries, then shows it in a
// message box; list number 0 or a missing list gives an empty text without a lookup.
std::string ListString(int16_t list, int16_t index)
{
    char text[kIndStringBufferSize] = {};
    if (list != 0 && ResourceExists(restag::kIST, list))
        GetIndString(text, list, index, sizeof text);
    return text;
}

} // namespace

std::string ComposeErrorAlertText(int16_t code, int16_t whatList, int16_t whatIndex, int16_t whereList,
                                  int16_t whereIndex)
{
    if (code == kDiskFullCode) {
        // The where-text stays as the caller chose it, so a full disk still names the place.
        whatList = kDiskFullList;
        whatIndex = 1;
    }
    // The longest 16-bit code, -32768, takes six characters and a zero byte.
    char number[12];
    IntToDecimalString(code, number);
    return std::string("Error: ") + number + ".  " + " At: " + ListString(whereList, whereIndex) + ".  " +
           ListString(whatList, whatIndex) + ".";
}

void ShowErrorAlert(int16_t code, int16_t whatList, int16_t whatIndex, int16_t whereList, int16_t whereIndex,
                    int16_t)
{
    platform::ShowMessageBox(ComposeErrorAlertText(code, whatList, whatIndex, whereList, whereIndex),
                             LoadAppString(kStrAppTitle, ""), platform::MessageButtons::Ok);
}

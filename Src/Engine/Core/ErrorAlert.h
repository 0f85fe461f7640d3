// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The error alert of the lab's file and slot screens: what went wrong and
// where, from the string lists 984 and 985 (lab files) or 986 and 987 (the
// slot screen); error 13, the full disk, always says so with list 988's
// first string.
#include <cstdint>
#include <string>

inline constexpr int16_t kLabErrorWhatList = 984;
inline constexpr int16_t kLabErrorWhereList = 985;
inline constexpr int16_t kSlotErrorWhatList = 986;
inline constexpr int16_t kSlotErrorWhereList = 987;
inline constexpr int16_t kDiskFullList = 988;
inline constexpr int16_t kDiskFullCode = 13;

// "Error: <code>.   At: <where>.  <what>." A missing list or string leaves
// its text empty; each text is at most 255 characters.
std::string ComposeErrorAlertText(int16_t code, int16_t whatList, int16_t whatIndex, int16_t whereList,
                                  int16_t whereIndex);

// Shows the alert with an OK button: nothing would act on any other answer.
void ShowErrorAlert(int16_t code, int16_t whatList, int16_t whatIndex, int16_t whereList, int16_t whereIndex,
                    int16_t unused);

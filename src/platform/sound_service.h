// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The system's sound player, as the sound cues see it.
#pragma once

namespace platform {

class SoundService {
  public:
    virtual ~SoundService() = default;
    // Starts the sound in the file named by the zero-terminated Windows-1252 text fileName and
    // returns at once; the sound plays once, and a sound still playing is cut off. A file that
    // is missing or cannot be played sounds the system's default sound instead, if there is
    // one. Returns whether the named file itself is playing, as far as the service can tell
    // without waiting: one that reads the file on a thread of its own tells only whether it is
    // there to be read.
    virtual bool play(const char* fileName) = 0;
};

} // namespace platform

#pragma once

#include "platform/result.h"

#include <string>
#include <vector>

namespace clipvane::platform {

// Where a Chromium-family browser engine may be installed on this system,
// the most fitting first: on Linux the headless shell, then full browsers;
// on Windows the Edge or Chrome the registry's App Paths name, then their
// usual folders. The paths may not exist.
std::vector<std::string> BrowserEngineCandidates();

// What a user without an engine is told: what this system lacks, and what
// to install.
const char* MissingBrowserEngineMessage();

// Whether an engine's own sandbox can work for this process: on Linux it
// refuses to start as root.
bool BrowserSandboxPossible();

// A new, empty folder only this user can reach, in the system's place for
// temporary files; `prefix` starts its name.
[[nodiscard]] Result<std::string> MakeTemporaryFolder(const std::string& prefix);

// Removes this user's folders in the temporary place whose names start with
// `prefix` and that were last changed more than `seconds` ago: what a
// program killed before it could clean up left there.
void RemoveOldTemporaryFolders(const std::string& prefix, int seconds);

// Removes a folder and everything in it; links inside are removed, never
// followed. What cannot be removed stays, unreported.
void RemoveFolderTree(const std::string& path);

} // namespace clipvane::platform

// Clearing away what writers killed mid-file left: a writer whose file
// system has no unnamed files, or one killed in the instant between naming
// its finished file and moving it over the target, leaves a partial file
// (util/partial_file_name.h) behind. The next writer into that folder
// removes it.
#pragma once

namespace engine {

// Removes from the folder open as `folder` the partial files of this user
// whose owner has ended: a plain file, of that name's form only, that no
// one holds locked (a writer locks its file for as long as it has it open)
// and whose owner process no longer runs. Anything else is left alone.
void RemoveStalePartialFiles(int folder);

}  // namespace engine

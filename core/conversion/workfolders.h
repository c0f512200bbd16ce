#pragma once

#include <cstddef>
#include <string>

namespace clipvane {

// Where every job keeps its files, fixed at start-up.
struct JobFolders
{
    std::string temp; // the work files below; ends in "/"
    std::string tool; // the converter "nnn.exe"; ends in "/", empty when not installed
    // False when the temp folder turned out unsafe at start-up (a link, a
    // file, another user's folder): no job may then write into it.
    bool tempReady = false;

    // The work files of a job, all in the temp folder: the names the
    // adapter's fixed command line has always used, and the others beside.
    std::string download() const { return temp + "temp.flv"; }  // the stream, or its video
    std::string sound() const { return temp + "temp.sound"; }   // an HLS stream's own sound
    std::string merged() const { return temp + "temp.merged"; } // the two joined, for the adapter
    std::string adapterOutput() const { return temp + "temp.avi"; }
    std::string converted(const std::string& extension) const { return temp + "temp" + extension; }
    // A segmented download's track as it comes: the start of it, described
    // before the converter runs, and the pipe's name where it has one here.
    std::string trackHead(std::size_t track) const
    {
        return temp + "temp.head" + std::to_string(track);
    }
    std::string trackPipeName(std::size_t track) const
    {
        return "temp.pipe" + std::to_string(track);
    }
};

} // namespace clipvane

#pragma once

#include <cstdint>
#include <string>

namespace clipvane {

// Where a job stands; one at a time.
enum class JobStage
{
    Idle,
    Resolving,
    Downloading,
    AwaitingConverter,  // downloaded; the converter tool is still being installed
    Merging,            // a separate sound joins the video (AVI from HLS)
    Probing,            // what the download holds is asked (all formats but AVI)
    StartingConversion, // the converter runs; its description of the clip is awaited
    Converting,
    Verifying, // the converted file is measured against its source
};

// The variables of one job, owned by the job controller and touched on the
// main thread only. A new job starts from the previous one's title: only a
// page that was read replaces it, so a job that never reaches the page still
// shows the last title.
struct Job
{
    std::string title;
    std::int64_t expectedSize = 0;    // the stream's announced length
    std::int32_t durationSeconds = 0; // the converter's reading of the clip
    JobStage stage = JobStage::Idle;
    bool cancelled = false;

    bool downloading() const { return stage == JobStage::Downloading; }
    // From the converter's description of the clip to the job's end.
    bool converting() const
    {
        return stage == JobStage::Converting || stage == JobStage::Verifying;
    }
};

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
};

} // namespace clipvane

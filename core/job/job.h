#pragma once

#include "core/conversion/workfolders.h"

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

} // namespace clipvane

#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace clipvane {

// Reads an FLV stream's bytes as they pass on their way to the disk: what
// the file says of itself in its metadata (its size and its length) and
// how far its complete tags reach. A stream whose HTTP length disagrees
// with what the job was told is judged by this, since the lengths alone
// cannot tell a cut stream from a stale figure. Anything that is not an
// FLV, or an FLV that declares nothing, is simply not judged.
class FlvWatcher
{
public:
    void take(const char* data, std::size_t size);

    // Whether the bytes so far hold the clip the file declares: its whole
    // declared size, else tags that reach its declared length; nothing
    // when the stream declares neither (or is no FLV).
    std::optional<bool> holdsWhatItDeclares() const;

    std::optional<double> declaredSeconds() const { return m_declaredSeconds; }
    std::optional<std::int64_t> declaredBytes() const { return m_declaredBytes; }
    // The time of the last tag that arrived whole, in seconds.
    double lastCompleteSeconds() const { return m_lastTimestampMs / 1000.0; }

private:
    enum class State
    {
        Header,   // the 9-byte file header
        Skip,     // bytes up to the first tag, or a tag's body that is not kept
        TagHead,  // the previous tag's size and the next tag's 11-byte head
        Metadata, // the body of the first script tag, kept to be read
        NotFlv,
    };

    // Takes bytes into m_pending until it holds `whole`; whether it does.
    bool gather(const char*& data, std::size_t& size, std::size_t whole);
    void readMetadata();
    void tagHeadRead();

    State m_state = State::Header;
    std::string m_pending;            // the part of a head or of the metadata read so far
    std::int64_t m_skipLeft = 0;      // bytes of the current Skip
    std::int64_t m_bytesSeen = 0;     // of the whole stream
    std::uint32_t m_tagTimestamp = 0; // of the tag whose body passes now
    std::uint32_t m_lastTimestampMs = 0;
    std::size_t m_metadataSize = 0;
    bool m_metadataRead = false;
    bool m_inTag = false; // a Skip that is a tag's body: its end completes the tag
    std::optional<double> m_declaredSeconds;
    std::optional<std::int64_t> m_declaredBytes;
};

} // namespace clipvane

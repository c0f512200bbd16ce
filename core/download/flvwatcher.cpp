#include "core/download/flvwatcher.h"

#include <algorithm>
#include <cstring>

namespace clipvane {

namespace {

constexpr std::size_t kFileHeaderBytes = 9;
// The previous tag's size (4) and a tag's own head (11).
constexpr std::size_t kTagHeadBytes = 15;
constexpr std::uint8_t kScriptTag = 18;
// A metadata tag larger than this is not read: real ones are a few hundred bytes.
constexpr std::size_t kMetadataLimit = std::size_t{1} << 20;

std::uint32_t BigEndian(const std::string& bytes, std::size_t at, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// The AMF0 values of one script tag, read only as far as the top level's
// numbers: nested values are stepped over, anything unknown ends the read.
class AmfReader
{
public:
    explicit AmfReader(const std::string& bytes) : m_bytes(bytes) {}

    bool has(std::size_t count) const { return m_at + count <= m_bytes.size(); }
    std::uint8_t byte() { return static_cast<std::uint8_t>(m_bytes[m_at++]); }
    std::uint32_t number(std::size_t count)
    {
        const std::uint32_t value = BigEndian(m_bytes, m_at, count);
        m_at += count;
        return value;
    }

    std::optional<std::string> key()
    {
        if (!has(2))
            return std::nullopt;
        const std::size_t length = number(2);
        if (!has(length))
            return std::nullopt;
        std::string text = m_bytes.substr(m_at, length);
        m_at += length;
        return text;
    }

    std::optional<double> doubleValue()
    {
        if (!has(8))
            return std::nullopt;
        std::uint64_t raw = 0;
        for (int i = 0; i < 8; ++i)
            raw = (raw << 8) | byte();
        double value = 0;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }

    // Steps over one value of `type`; false when it cannot.
    bool skipValue(std::uint8_t type, int depth)
    {
        if (depth > 16)
            return false;
        switch (type) {
        case 0: // number
            return skipBytes(8);
        case 1: // boolean
            return skipBytes(1);
        case 2: // string
            return has(2) && skipBytes(number(2));
        case 3:  // object
        case 8:  // ECMA array
        case 16: // typed object (never seen in FLV, stepped over as an object)
            if (type == 8 && !skipBytes(4))
                return false;
            return skipProperties(depth + 1);
        case 5: // null
        case 6: // undefined
            return true;
        case 10: { // strict array
            if (!has(4))
                return false;
            for (std::uint32_t count = number(4); count > 0; --count)
                if (!has(1) || !skipValue(byte(), depth + 1))
                    return false;
            return true;
        }
        case 11: // date
            return skipBytes(10);
        case 12: // long string
            return has(4) && skipBytes(number(4));
        default:
            return false;
        }
    }

    // Properties up to the object end marker (an empty key, then 9).
    bool skipProperties(int depth)
    {
        for (;;) {
            const std::optional<std::string> name = key();
            if (!name || !has(1))
                return false;
            const std::uint8_t type = byte();
            if (name->empty() && type == 9)
                return true;
            if (!skipValue(type, depth))
                return false;
        }
    }

private:
    bool skipBytes(std::size_t count)
    {
        if (!has(count))
            return false;
        m_at += count;
        return true;
    }

    const std::string& m_bytes;
    std::size_t m_at = 0;
};

} // namespace

void FlvWatcher::take(const char* data, std::size_t size)
{
    while (size > 0 && m_state != State::NotFlv) {
        switch (m_state) {
        case State::Header: {
            if (!gather(data, size, kFileHeaderBytes))
                break;
            if (m_pending.compare(0, 3, "FLV") != 0) {
                m_state = State::NotFlv;
                break;
            }
            const std::uint32_t dataOffset = BigEndian(m_pending, 5, 4);
            m_pending.clear();
            m_skipLeft = std::max<std::int64_t>(0, static_cast<std::int64_t>(dataOffset) -
                                                       static_cast<std::int64_t>(kFileHeaderBytes));
            m_inTag = false;
            m_state = m_skipLeft > 0 ? State::Skip : State::TagHead;
            break;
        }
        case State::Skip: {
            const auto n = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(size), m_skipLeft));
            data += n;
            size -= n;
            m_bytesSeen += static_cast<std::int64_t>(n);
            m_skipLeft -= static_cast<std::int64_t>(n);
            if (m_skipLeft > 0)
                break;
            if (m_inTag)
                m_lastTimestampMs = std::max(m_lastTimestampMs, m_tagTimestamp);
            m_state = State::TagHead;
            break;
        }
        case State::TagHead: {
            if (gather(data, size, kTagHeadBytes))
                tagHeadRead();
            break;
        }
        case State::Metadata: {
            if (!gather(data, size, m_metadataSize))
                break;
            readMetadata();
            m_pending.clear();
            m_lastTimestampMs = std::max(m_lastTimestampMs, m_tagTimestamp);
            m_state = State::TagHead;
            break;
        }
        case State::NotFlv:
            break;
        }
    }
}

bool FlvWatcher::gather(const char*& data, std::size_t& size, std::size_t whole)
{
    const std::size_t n = std::min(size, whole - m_pending.size());
    m_pending.append(data, n);
    data += n;
    size -= n;
    m_bytesSeen += static_cast<std::int64_t>(n);
    return m_pending.size() == whole;
}

void FlvWatcher::tagHeadRead()
{
    // After the previous tag's size: type, body size, timestamp (24 bits and
    // 8 above them), stream id.
    const auto type = static_cast<std::uint8_t>(m_pending[4] & 0x1F);
    const std::uint32_t bodySize = BigEndian(m_pending, 5, 3);
    m_tagTimestamp = BigEndian(m_pending, 8, 3) | (BigEndian(m_pending, 11, 1) << 24);
    m_pending.clear();
    if (type == kScriptTag && !m_metadataRead && bodySize <= kMetadataLimit) {
        m_metadataRead = true;
        m_metadataSize = bodySize;
        m_state = bodySize > 0 ? State::Metadata : State::TagHead;
        return;
    }
    m_skipLeft = bodySize;
    m_inTag = true;
    if (bodySize == 0) {
        m_lastTimestampMs = std::max(m_lastTimestampMs, m_tagTimestamp);
        m_state = State::TagHead;
        return;
    }
    m_state = State::Skip;
}

void FlvWatcher::readMetadata()
{
    AmfReader amf(m_pending);
    // "onMetaData", then an ECMA array or an object of properties.
    if (!amf.has(1) || amf.byte() != 2)
        return;
    const std::optional<std::string> name = amf.key();
    if (!name || *name != "onMetaData" || !amf.has(1))
        return;
    const std::uint8_t container = amf.byte();
    if (container == 8) {
        if (!amf.has(4))
            return;
        amf.number(4); // a count that writers do not keep to
    } else if (container != 3) {
        return;
    }
    for (;;) {
        const std::optional<std::string> key = amf.key();
        if (!key || !amf.has(1))
            return;
        const std::uint8_t type = amf.byte();
        if (key->empty() && type == 9)
            return;
        if (type == 0 && (*key == "duration" || *key == "filesize")) {
            const std::optional<double> value = amf.doubleValue();
            if (!value)
                return;
            // Writers that could not tell put 0 there; that declares nothing.
            if (*value > 0 && *value < 1e15) {
                if (*key == "duration")
                    m_declaredSeconds = *value;
                else
                    m_declaredBytes = static_cast<std::int64_t>(*value);
            }
            continue;
        }
        if (!amf.skipValue(type, 0))
            return;
    }
}

std::optional<bool> FlvWatcher::holdsWhatItDeclares() const
{
    if (m_state == State::NotFlv)
        return std::nullopt;
    if (m_declaredBytes)
        return m_bytesSeen >= *m_declaredBytes;
    // The last tag starts a frame's time before the end the file declares.
    constexpr double kLastFrameSeconds = 0.5;
    if (m_declaredSeconds)
        return lastCompleteSeconds() + kLastFrameSeconds >= *m_declaredSeconds;
    return std::nullopt;
}

} // namespace clipvane

#include "core/cover/picture.h"

namespace clipvane {

std::optional<PictureKind> PictureKindOf(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xFF\xD8\xFF")
        return PictureKind::Jpeg;
    if (bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8))
        return PictureKind::Png;
    if (bytes.size() >= 16 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP")
        return PictureKind::Webp;
    return std::nullopt;
}

const char* PictureMimeType(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Jpeg:
        return "image/jpeg";
    case PictureKind::Png:
        return "image/png";
    case PictureKind::Webp:
        return "image/webp";
    }
    return "image/jpeg";
}

const char* PictureExtension(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Jpeg:
        return ".jpg";
    case PictureKind::Png:
        return ".png";
    case PictureKind::Webp:
        return ".webp";
    }
    return ".jpg";
}

} // namespace clipvane

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace clipvane {

// The kinds of picture a saved clip can carry as its cover.
enum class PictureKind
{
    Jpeg,
    Png,
    Webp,
};

// The page's picture of the clip, as it came.
struct CoverPicture
{
    PictureKind kind = PictureKind::Jpeg;
    std::string bytes;
};

// The kind a picture is by its first bytes, whatever its address or its
// answer claim; nothing for anything else.
std::optional<PictureKind> PictureKindOf(std::string_view bytes);

// "image/jpeg", "image/png", "image/webp".
const char* PictureMimeType(PictureKind kind);
// ".jpg", ".png", ".webp".
const char* PictureExtension(PictureKind kind);

} // namespace clipvane

/*
 * Tells a picture's kind from its leading bytes. It maps each kind to a MIME type and an extension
 * through one table.
 */
#include "core/cover/picture.h"

namespace clipvane {

namespace {

struct Named
{
    PictureKind kind;
    const char* mimeType;
    const char* extension;
};

constexpr Named kNames[] = {
    {PictureKind::Jpeg, "image/jpeg", ".jpg"},
    {PictureKind::Png, "image/png", ".png"},
    {PictureKind::Webp, "image/webp", ".webp"},
};

const Named& NamesOf(PictureKind kind)
{
    for (const Named& named : kNames)
        if (named.kind == kind)
            return named;
    // A kind missing from the table falls back to the first entry.
    return kNames[0];
}

} // namespace

std::optional<PictureKind> PictureKindOf(std::string_view bytes)
{
    // substr from 0 on shorter input yields a shorter view, so the comparison fails without
    // throwing.
    if (bytes.substr(0, 3) == "\xFF\xD8\xFF")
        return PictureKind::Jpeg;
    if (bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8))
        return PictureKind::Png;
    // The size check comes first because substr(8, 4) would throw on input shorter than 8 bytes.
    if (bytes.size() >= 16 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP")
        return PictureKind::Webp;
    return std::nullopt;
}

const char* PictureMimeType(PictureKind kind)
{
    return NamesOf(kind).mimeType;
}

const char* PictureExtension(PictureKind kind)
{
    return NamesOf(kind).extension;
}

} // namespace clipvane

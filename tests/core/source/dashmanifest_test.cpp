/*
 * Checks dash::ReadManifest, which turns an MPD into one video track, one sound track, subtitle
 * tracks, a length in seconds, or a refusal. The segments of each track are built as hls::Media,
 * with URIs resolved against the manifest's address or its own BaseURL. Real manifests from the
 * corpus and hand-made ones cover each way of addressing segments: a whole file, a SegmentList
 * with byte ranges, a SegmentTemplate with a timeline or with fixed durations, and several periods
 * joined in order. The refusal table and DurationSeconds cover what cannot be read or saved.
 */
#include "core/source/dashmanifest.h"
#include "support/corpus.h"

#include <gtest/gtest.h>

namespace clipvane {
namespace {

// The real manifests: what each must give, as the corpus's README says.
TEST(DashManifest, RealManifestsGiveWhatTheyHold)
{
    CLIPVANE_NEEDS_CORPUS("dash");
    const std::string base = "https://media.example/v/manifest.mpd";

    // Each representation here is a single file, so the reading holds one segment with no byte
    // range, its relative URL resolved against base's folder.
    const dash::Reading ondemand =
        dash::ReadManifest(test::CorpusFile("dash", "supplemental_codecs.mpd"), base);
    ASSERT_EQ(ondemand.refusal, dash::Refusal::None);
    ASSERT_TRUE(ondemand.video && ondemand.sound);
    EXPECT_EQ(ondemand.video->id, "VIDEO-1");
    EXPECT_EQ(ondemand.video->height, 360);
    ASSERT_EQ(ondemand.video->media.segments.size(), 1u) << "one file, fetched whole";
    EXPECT_EQ(ondemand.video->media.segments[0].uri, "https://media.example/v/DASH_360");
    EXPECT_FALSE(ondemand.video->media.segments[0].range);
    EXPECT_EQ(ondemand.sound->id, "AUDIO-1");
    EXPECT_EQ(ondemand.sound->media.segments[0].uri, "https://media.example/v/audio");
    EXPECT_DOUBLE_EQ(ondemand.seconds, 54.915);

    // A SegmentList with byte ranges: the initialization becomes the one map, each media range
    // becomes an offset and a length, and a segment that names no range is fetched whole.
    const dash::Reading list =
        dash::ReadManifest(test::CorpusFile("dash", "urls_with_ranges.mpd"), base);
    ASSERT_EQ(list.refusal, dash::Refusal::None);
    ASSERT_TRUE(list.video);
    EXPECT_FALSE(list.sound) << "its sound is muxed into the one representation";
    const hls::Media& media = list.video->media;
    ASSERT_EQ(media.segments.size(), 5u);
    ASSERT_EQ(media.maps.size(), 1u);
    EXPECT_EQ(media.maps[0].uri, "https://media.example/vd_5999c902ea707c67d8e267a9_1503250723/"
                                 "h264_aac_144p_m4s/0/432f65a0.m4s");
    ASSERT_TRUE(media.maps[0].range);
    EXPECT_EQ(media.maps[0].range->offset, 0);
    EXPECT_EQ(media.maps[0].range->length, 1000);
    ASSERT_TRUE(media.segments[2].range);
    EXPECT_EQ(media.segments[2].range->offset, 200001);
    EXPECT_EQ(media.segments[2].range->length, 99999);
    EXPECT_FALSE(media.segments[4].range) << "the last names no range: the whole file";
    EXPECT_DOUBLE_EQ(list.seconds, 241.728);

    // Content protection refuses the whole manifest and leaves no track.
    const dash::Reading locked =
        dash::ReadManifest(test::CorpusFile("dash", "clearkey_cenc.mpd"), base);
    EXPECT_EQ(locked.refusal, dash::Refusal::Protected);
    EXPECT_FALSE(locked.video);
}

// Each way of addressing segments, made the way packagers make them.
TEST(DashManifest, EachWayOfAddressingSegments)
{
    const std::string base = "https://cdn.example/show/ep1/manifest.mpd";
    // SegmentTimeline: t=0 d=4000 r=1 gives two segments, at times 0 and 4000. The next S has no
    // t, so it starts where they end, at 8000. At timescale 1000 that is 4 + 4 + 2 = 10 seconds.
    // The MPD's BaseURL replaces the manifest's folder as the base.
    const dash::Reading timeline = dash::ReadManifest(
        R"(<?xml version="1.0"?>
<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" mediaPresentationDuration="PT10S">
  <BaseURL>https://edge.example/ep1/</BaseURL>
  <Period>
    <AdaptationSet mimeType="video/mp4">
      <SegmentTemplate timescale="1000" initialization="$RepresentationID$/init.mp4"
                       media="$RepresentationID$/$Time$.m4s">
        <SegmentTimeline><S t="0" d="4000" r="1"/><S d="2000"/></SegmentTimeline>
      </SegmentTemplate>
      <Representation id="v720" bandwidth="3000000" width="1280" height="720"/>
      <Representation id="v1080" bandwidth="5000000" width="1920" height="1080"/>
    </AdaptationSet>
    <AdaptationSet mimeType="audio/mp4" lang="de">
      <SegmentTemplate media="a/$Bandwidth$/$Number%05d$.m4s" startNumber="7" duration="5" timescale="1"/>
      <Representation id="a" bandwidth="64000"/>
    </AdaptationSet>
    <AdaptationSet mimeType="audio/mp4" lang="en">
      <Role schemeIdUri="urn:mpeg:dash:role:2011" value="main"/>
      <SegmentTemplate media="a/$Bandwidth$/$Number%05d$.m4s" startNumber="7" duration="5" timescale="1"/>
      <Representation id="b" bandwidth="96000"/>
      <Representation id="c" bandwidth="128000"/>
    </AdaptationSet>
  </Period>
</MPD>)",
        base);
    ASSERT_EQ(timeline.refusal, dash::Refusal::None);
    ASSERT_TRUE(timeline.video && timeline.sound);
    // Of the two representations, the 1080-line one is chosen for video.
    EXPECT_EQ(timeline.video->id, "v1080");
    std::vector<std::string> uris;
    for (const hls::Segment& s : timeline.video->media.segments)
        uris.push_back(s.uri);
    EXPECT_EQ(uris, (std::vector<std::string>{"https://edge.example/ep1/v1080/0.m4s",
                                              "https://edge.example/ep1/v1080/4000.m4s",
                                              "https://edge.example/ep1/v1080/8000.m4s"}));
    EXPECT_EQ(timeline.video->media.maps.at(0).uri, "https://edge.example/ep1/v1080/init.mp4");
    EXPECT_DOUBLE_EQ(timeline.video->media.seconds, 10);
    // The en set carries Role main, so it is taken over the de set; inside it, the higher
    // bandwidth, 128000, picks c over b.
    EXPECT_EQ(timeline.sound->id, "c") << "the main set, at its highest bandwidth";
    // Duration 5 at timescale 1 over PT10S gives 10 / 5 = 2 segments, numbered from startNumber 7.
    // The second is 8, which $Number%05d$ writes as 00008, and $Bandwidth$ puts 128000 in the
    // path.
    ASSERT_EQ(timeline.sound->media.segments.size(), 2u);
    EXPECT_EQ(timeline.sound->media.segments[1].uri, "https://edge.example/ep1/a/128000/00008.m4s");

    // Two periods are one clip, in order.
    const dash::Reading periods = dash::ReadManifest(
        R"(<MPD type="static" mediaPresentationDuration="PT9S">
  <Period id="ad" duration="PT3S"><AdaptationSet contentType="video">
    <SegmentTemplate media="ad-$Number$.mp4" duration="3" startNumber="1"/>
    <Representation id="x" width="640" height="360" bandwidth="1"/></AdaptationSet></Period>
  <Period id="film"><AdaptationSet contentType="video">
    <SegmentTemplate media="film-$Number$.mp4" duration="3" startNumber="1"/>
    <Representation id="y" width="640" height="360" bandwidth="1"/></AdaptationSet></Period>
</MPD>)",
        base);
    ASSERT_EQ(periods.refusal, dash::Refusal::None);
    uris.clear();
    for (const hls::Segment& s : periods.video->media.segments)
        uris.push_back(s.uri.substr(s.uri.rfind('/') + 1));
    EXPECT_EQ(uris, (std::vector<std::string>{"ad-1.mp4", "film-1.mp4", "film-2.mp4"}));
}

TEST(DashManifest, WhatCannotBeSavedIsRefused)
{
    // A dynamic MPD is Live, and a ContentProtection on a representation is Protected. Unreadable
    // covers an entity declaration, an empty period, and a template whose count cannot be worked
    // out without a presentation length. It also covers a template whose count would be 1000000
    // hours × 3600 = 3.6 billion one-second segments, and text that is no XML.
    const struct
    {
        const char* name;
        const char* text;
        dash::Refusal refusal;
    } cases[] = {
        {"live", R"(<MPD type="dynamic"><Period/></MPD>)", dash::Refusal::Live},
        {"protected representation",
         R"(<MPD><Period duration="PT4S"><AdaptationSet mimeType="video/mp4"><Representation id="v" width="2" height="2"><ContentProtection schemeIdUri="urn:uuid:edef8ba9-79d6-4ace-a3c8-27dcd51d21ed"/><BaseURL>v.mp4</BaseURL></Representation></AdaptationSet></Period></MPD>)",
         dash::Refusal::Protected},
        {"entities", R"(<!DOCTYPE MPD [<!ENTITY a "aaaa">]><MPD><Period/></MPD>)",
         dash::Refusal::Unreadable},
        {"nothing to fetch", R"(<MPD><Period/></MPD>)", dash::Refusal::Unreadable},
        {"a template without a length",
         R"(<MPD><Period><AdaptationSet mimeType="video/mp4"><SegmentTemplate media="$Number$.m4s" duration="2"/><Representation id="v"/></AdaptationSet></Period></MPD>)",
         dash::Refusal::Unreadable},
        {"more segments than any clip",
         R"(<MPD mediaPresentationDuration="PT1000000H"><Period><AdaptationSet mimeType="video/mp4"><SegmentTemplate media="$Number$.m4s" duration="1"/><Representation id="v"/></AdaptationSet></Period></MPD>)",
         dash::Refusal::Unreadable},
        {"not a manifest", "#EXTM3U\n", dash::Refusal::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const dash::Reading reading = dash::ReadManifest(c.text, "https://h.example/m.mpd");
        EXPECT_EQ(reading.refusal, c.refusal);
        // A refusal always leaves both tracks empty.
        EXPECT_FALSE(reading.video || reading.sound);
    }
    // PT1H2M3.5S is 3600 + 120 + 3.5 = 3723.5 and P1DT1S is 86400 + 1. Text without the leading P,
    // or with an unknown unit, gives no value.
    EXPECT_EQ(dash::DurationSeconds("PT1H2M3.5S"), 3723.5);
    EXPECT_EQ(dash::DurationSeconds("P1DT1S"), 86401);
    EXPECT_FALSE(dash::DurationSeconds("1H"));
    EXPECT_FALSE(dash::DurationSeconds("PT1X"));
}

} // namespace
} // namespace clipvane

namespace clipvane {
namespace {

TEST(DashManifest, TextSetsAreItsSubtitles)
{
    // WebVTT and TTML sets become subtitles, while the stpp set carried in MP4 fragments does not.
    // Role main marks the default, Role caption marks captions, and Label gives the label.
    // BaseURLs resolve against the manifest's folder.
    const dash::Reading reading = dash::ReadManifest(
        R"(<?xml version="1.0"?>
<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" mediaPresentationDuration="PT8S">
 <Period duration="PT8S">
  <AdaptationSet mimeType="video/mp4" codecs="avc1.64001f">
   <Representation id="v" bandwidth="1000000" width="640" height="360">
    <BaseURL>video.mp4</BaseURL><SegmentBase indexRange="0-99"/>
   </Representation>
  </AdaptationSet>
  <AdaptationSet mimeType="text/vtt" lang="en">
   <Role schemeIdUri="urn:mpeg:dash:role:2011" value="main"/>
   <Label>English</Label>
   <Representation id="en" bandwidth="100"><BaseURL>subs/en.vtt</BaseURL></Representation>
  </AdaptationSet>
  <AdaptationSet contentType="text" mimeType="application/ttml+xml" lang="de">
   <Role schemeIdUri="urn:mpeg:dash:role:2011" value="caption"/>
   <SegmentTemplate media="ttml/de-$Number$.xml" startNumber="1" duration="4" timescale="1"/>
   <Representation id="de" bandwidth="100"/>
  </AdaptationSet>
  <AdaptationSet mimeType="application/mp4" codecs="stpp" lang="fr">
   <Representation id="fr" bandwidth="100"><BaseURL>fr.mp4</BaseURL></Representation>
  </AdaptationSet>
 </Period>
</MPD>)",
        "https://cdn.test/film/manifest.mpd");
    ASSERT_EQ(reading.refusal, dash::Refusal::None);
    ASSERT_EQ(reading.subtitles.size(), 2U) << "text in MP4 fragments is none we read";
    const dash::TextTrack& en = reading.subtitles[0];
    EXPECT_EQ(en.language, "en");
    EXPECT_EQ(en.label, "English");
    EXPECT_TRUE(en.isDefault);
    EXPECT_FALSE(en.ttml);
    ASSERT_EQ(en.media.segments.size(), 1U);
    EXPECT_EQ(en.media.segments[0].uri, "https://cdn.test/film/subs/en.vtt");
    const dash::TextTrack& de = reading.subtitles[1];
    EXPECT_TRUE(de.captions);
    EXPECT_TRUE(de.ttml);
    // The TTML template: 8 seconds in 4-second segments makes two, and the second is de-2.xml.
    ASSERT_EQ(de.media.segments.size(), 2U);
    EXPECT_EQ(de.media.segments[1].uri, "https://cdn.test/film/ttml/de-2.xml");
}

} // namespace
} // namespace clipvane

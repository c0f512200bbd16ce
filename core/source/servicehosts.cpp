/*
 * Builds the set of service host names from an ini file's [hosts] and [mail] sections, keeps one
 * process-wide copy of it, and turns a host set into the addresses that each step of the video
 * service lookup requests. CurrentHosts reads hosts.ini from the settings folder on its first call
 * only. SetCurrentHosts replaces that copy at any time, and later CurrentHosts calls return the
 * replacement without reading the file.
 */
#include "core/source/servicehosts.h"

#include "core/settings/inifile.h"
#include "platform/folders.h"

#include <optional>

namespace clipvane {

namespace {

// Empty until the first CurrentHosts or SetCurrentHosts call fills it.
std::optional<ServiceHosts> g_current;

// A missing key, or one set to an empty string, leaves the field as ServiceHosts defaults it, so a
// blank entry in hosts.ini cannot clear a host.
void readKey(const IniFile& ini, const char* section, const char* key, std::string& value)
{
    if (std::optional<std::string> v = ini.value(section, key); v && !v->empty())
        value = std::move(*v);
}

// Every caller passes a path that begins with '/', so host and path are joined with nothing
// between them; a host may carry a port.
std::string http(const std::string& host, const std::string& pathAndQuery)
{
    return "http://" + host + pathAndQuery;
}

} // namespace

ServiceHosts LoadServiceHosts(const std::string& iniPath)
{
    ServiceHosts hosts;
    const IniFile ini = IniFile::read(iniPath);
    readKey(ini, "hosts", "video", hosts.video);
    readKey(ini, "hosts", "sequence", hosts.sequence);
    readKey(ini, "hosts", "playlist", hosts.playlist);
    readKey(ini, "hosts", "maker", hosts.maker);
    readKey(ini, "hosts", "codec", hosts.codec);
    readKey(ini, "mail", "support", hosts.support);
    return hosts;
}

const ServiceHosts& CurrentHosts()
{
    // The file is read once, so later edits to it are not seen until SetCurrentHosts is called.
    if (!g_current)
        g_current = LoadServiceHosts(platform::SettingsFolder() + "hosts.ini");
    return *g_current;
}

void SetCurrentHosts(const ServiceHosts& hosts)
{
    g_current = hosts;
}

std::string ExamplePageAddress(const ServiceHosts& hosts)
{
    return http(hosts.video, "/video/play?vid=1001&fr=cv");
}

std::string SequenceAddress(const ServiceHosts& hosts, const std::string& clipId)
{
    return http(hosts.sequence, "/ver/242/process/getSequence.php?&node_id=" + clipId);
}

std::string PlaylistAddress(const ServiceHosts& hosts, const std::string& streamId)
{
    return http(hosts.playlist, "/makeplaylist.dll?sid=" + streamId + "&pt=xml&t=flv&sdm=web");
}

std::string ProbeAddress(const ServiceHosts& hosts)
{
    return http(hosts.maker, "/files/vidudoz/test.txt");
}

std::string ProductPageAddress(const ServiceHosts& hosts)
{
    return http(hosts.maker, "/clipvane.htm");
}

std::string CodecInstallerAddress(const ServiceHosts& hosts)
{
    return http(hosts.codec, "/divx/DivXInstaller.exe");
}

} // namespace clipvane

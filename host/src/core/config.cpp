// Configuration variables: registrations by the module and values from the host's configuration,
// one table under a mutex (the module reads them from worker threads).
#include <map>
#include <mutex>

#include "cinema/config.h"
#include "core/host_state.h"

namespace cinema {
namespace host {
namespace {

struct ConfigEntry {
  bool registered = false;
  bool defaultValue = false;
  Int32 category = 0;
  std::string help;
  std::optional<bool> configured;  // set by the host's configuration
};

struct ConfigState {
  std::mutex mutex;
  std::map<std::string, ConfigEntry> entries;
};

ConfigState& Config() {
  static ConfigState* state = new ConfigState();  // never destroyed: module code may still run at exit
  return *state;
}

}  // namespace

void ResetConfig() {
  ConfigState& st = Config();
  std::lock_guard lock(st.mutex);
  st.entries.clear();
}

}  // namespace host

Bool RegisterConfigBool(const String& name, Bool defaultValue, Int32 category, const String& help) {
  const std::string key = name.ToUtf8();
  if (key.empty()) return false;
  {
    host::ConfigState& st = host::Config();
    std::lock_guard lock(st.mutex);
    host::ConfigEntry& entry = st.entries[key];
    entry.registered = true;
    entry.defaultValue = defaultValue;
    entry.category = category;
    entry.help = help.ToUtf8();
  }
  host::LogEvent("config", key, category);
  return true;
}

Bool GetConfigBool(const String& name) {
  host::ConfigState& st = host::Config();
  std::lock_guard lock(st.mutex);
  auto it = st.entries.find(name.ToUtf8());
  if (it == st.entries.end()) return false;
  if (it->second.configured) return *it->second.configured;
  return it->second.registered && it->second.defaultValue;
}

}  // namespace cinema

namespace cinema_test {

void Config::SetBool(const std::string& name, bool value) {
  auto& st = cinema::host::Config();
  std::lock_guard lock(st.mutex);
  st.entries[name].configured = value;
}

std::optional<ConfigVariableRecord> Config::Find(const std::string& name) {
  auto& st = cinema::host::Config();
  std::lock_guard lock(st.mutex);
  auto it = st.entries.find(name);
  if (it == st.entries.end() || !it->second.registered) return std::nullopt;
  ConfigVariableRecord record;
  record.name = name;
  record.defaultValue = it->second.defaultValue;
  record.value = it->second.configured.value_or(it->second.defaultValue);
  record.category = it->second.category;
  record.help = it->second.help;
  return record;
}

void Config::Clear() { cinema::host::ResetConfig(); }

}  // namespace cinema_test

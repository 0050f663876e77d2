/*
 * Finds a backend by name and returns its BackendModule. backend_module answers from a cache and
 * calls open_module only on the first request for a name; open_module tries a backend linked into
 * the program, then a shared library in two folders placed relative to the program. A failure
 * comes back as a null pointer with the reason in error.
 */
#include "platform/backend/module.hpp"

#include <dlfcn.h>

#include <map>
#include <mutex>

// Defined when the desktop backend is linked into the program itself.
extern "C" const engine::BackendModule* pr_backend_module_desktop() __attribute__((weak));

namespace engine {

namespace {

namespace fs = std::filesystem;

fs::path own_folder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

const BackendModule* linked_in(const std::string& name) {
  // A weak symbol that nothing defines has a null address, so the test tells whether the backend
  // is linked in.
  if (name == "desktop" && pr_backend_module_desktop) return pr_backend_module_desktop();
  return nullptr;
}

const BackendModule* open_module(const std::string& name, std::string& error) {
  if (const BackendModule* m = linked_in(name)) return m;
  const std::string file = "pocket-riddles-" + name + ".so";
  const fs::path here = own_folder();
  std::string tried;
  for (const fs::path& candidate : {here / file, here / ".." / "lib" / "pocket-riddles" / file}) {
    // RTLD_NOW: a missing symbol shows here, not in the middle of a frame.
    void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      std::error_code ec;
      // A file that exists but does not load ends the search with the loader's reason; a missing
      // one only joins the list of places tried.
      if (fs::exists(candidate, ec)) {
        error = "cannot load the " + name + " backend: " + dlerror();
        return nullptr;
      }
      tried += (tried.empty() ? "" : ", ") + candidate.lexically_normal().string();
      continue;
    }
    const std::string entry = "pr_backend_module_" + name;
    auto fn = reinterpret_cast<const BackendModule* (*)()>(dlsym(handle, entry.c_str()));
    const BackendModule* m = fn ? fn() : nullptr;
    // A module with another interface number is turned away before the caller can use anything
    // else in it.
    if (!m || m->abi != BackendModule::kAbi) {
      error = "the " + name + " backend in " + candidate.string() + " does not fit this program";
      dlclose(handle);
      return nullptr;
    }
    return m;  // kept open: its code runs until the process ends
  }
  error = "this build has no " + name + " backend (looked for " + tried + ")";
  return nullptr;
}

}  // namespace

const BackendModule* backend_module(const std::string& name, std::string& error) {
  static std::mutex mu;
  static std::map<std::string, std::pair<const BackendModule*, std::string>> loaded;
  // Held during loading too, so two threads asking for the same name do not both open it.
  std::lock_guard lock(mu);
  auto it = loaded.find(name);
  if (it == loaded.end()) {
    std::string why;
    const BackendModule* m = open_module(name, why);
    // A failure is cached as well: asking again gives the same message without another search.
    it = loaded.emplace(name, std::make_pair(m, why)).first;
  }
  if (!it->second.first) error = it->second.second;
  return it->second.first;
}

}  // namespace engine

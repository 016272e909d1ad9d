#include "ground/stateload.h"

#include "ground/console.h"
#include "ground/statefile.h"

bool stateload(const char* c_file, const char* c_what,
               const std::function<bool(const std::string& text, std::string& why)>& parse) {
  std::string text;
  if (stateread(c_file, text) <= 0) return false;
  std::string why;
  if (parse(text, why)) return true;
  const std::string path = statepath(c_file);
  if (statesetaside(c_file) == 0) {
    conerror("warning: %s %s: %s; set aside as %s.bad, starting afresh", c_what, path.c_str(),
             why.c_str(), path.c_str());
  }
  return false;
}

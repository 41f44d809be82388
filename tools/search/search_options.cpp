// Reading quorix-search's command line.
#include "search_options.h"

#include <algorithm>
#include <utility>

namespace quorix::search_tool {
namespace {

// "--name value" or "--name=value"; advances i past what it used.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name) {
  // The caller has checked the argument with Named, so it is either the bare name or the name
  // followed by "=".
  const std::string& arg = args[i];
  if (arg == name) {
    if (i + 1 >= args.size()) return std::nullopt;
    // The next argument is taken whatever it looks like: "--device --json" makes "--json" the
    // device.
    return args[++i];
  }
  return arg.substr(name.size() + 1);
}

// The "=" is part of the test so that a longer word such as "--typed" does not pass for "--type".
bool Named(const std::string& arg, const std::string& name) { return arg == name || arg.rfind(name + "=", 0) == 0; }

}  // namespace

std::string SearchUsage() {
  return "usage: quorix-search [--device DIR] [--scope all|appointments|contacts|tasks|notes[,...]]\n"
         "                     [--type both|fields|notes] [--case] [--json] TEXT\n"
         "Searches a Quorix device with the find tool's engine and prints one line per hit:\n"
         "kind, description, detail and date (tab-separated, in the device's date format),\n"
         "or with --json one JSON object per line that also carries the item's object id or\n"
         "the note's path (and, for an imported item, its \"uid\" and \"source\" file).\n"
         "--type: both (fields and notes), fields (the default) or notes.\n"
         "Exit status: 0 with hits, 1 with none, 2 on an error (a device store that is missing,\n"
         "damaged or unreadable among them), 3 when records of a damaged store could not be read:\n"
         "the hits found are printed and standard error says how many records were left out.\n";
}

// Options and the text may come in any order, and the first problem ends the parse with error set.
// A repeated --device, --scope or --type replaces the earlier value.
std::optional<SearchOptions> ParseSearchOptions(const std::vector<std::string>& args, std::string& error) {
  static const std::pair<const char*, SearchScope> scopes[] = {{"all", SearchScopeAll},
                                                               {"appointments", SearchScopeAppointments},
                                                               {"contacts", SearchScopeContacts},
                                                               {"tasks", SearchScopeTasks},
                                                               {"notes", SearchScopeNotes}};
  static const std::pair<const char*, DWORD> types[] = {{"both", 0}, {"fields", 1}, {"notes", 2}};
  SearchOptions options;
  bool textGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Returns at once, so help needs no search text and later arguments are not checked.
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return options;
    }
    if (arg == "--") {
      // Exactly one argument must follow "--", and it is taken as the text even if it starts with
      // dashes. For "--json -- --case", i is 1 and there are 3 arguments, so the text is "--case".
      if (i + 2 != args.size() || textGiven) {
        error = "give exactly one search text";
        return std::nullopt;
      }
      options.text = args[i + 1];
      textGiven = true;
      break;
    }
    if (Named(arg, "--device") || Named(arg, "--scope") || Named(arg, "--type")) {
      // Without "=", find gives npos and substr keeps the whole argument.
      const std::string name = arg.substr(0, arg.find('='));
      const std::optional<std::string> value = OptionValue(args, i, name);
      if (!value || value->empty()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      if (name == "--device") {
        options.device = *value;
      } else if (name == "--scope") {
        // Several kinds join with commas: "contacts,tasks".
        options.scope = 0;
        // For "contacts,tasks" (14 characters) the first comma is at 8, so start becomes 9; no
        // further comma is found, the end is 14 and start becomes 15, which ends the loop. The
        // "<=" gives a trailing comma one more round with an empty word, which is rejected as
        // unknown.
        for (std::size_t start = 0; start <= value->size();) {
          const std::size_t comma = std::min(value->find(',', start), value->size());
          const std::string kind = value->substr(start, comma - start);
          bool known = false;
          for (const auto& [word, scope] : scopes) {
            // Each word adds its bits, so naming a scope twice changes nothing.
            if (kind == word) options.scope |= scope, known = true;
          }
          if (!known) {
            error = "unknown scope '" + kind + "' (all, appointments, contacts, tasks, notes, or several joined by commas)";
            return std::nullopt;
          }
          start = comma + 1;
        }
      } else {
        bool known = false;
        for (const auto& [word, type] : types) {
          if (*value == word) options.searchType = type, known = true;
        }
        if (!known) {
          error = "unknown type '" + *value + "' (both, fields, notes)";
          return std::nullopt;
        }
      }
    } else if (arg == "--case") {
      options.matchCase = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg.rfind("--", 0) == 0) {
      // Also catches a value given to a plain switch, such as "--json=1". An argument with a
      // single dash, other than "-h", is not an option here and becomes the text.
      error = "unknown option '" + arg + "'";
      return std::nullopt;
    } else if (textGiven) {
      error = "give exactly one search text (quote a text with spaces)";
      return std::nullopt;
    } else {
      options.text = arg;
      textGiven = true;
    }
  }
  // An empty argument counts as given in the loop but is refused here.
  if (!textGiven || options.text.empty()) {
    error = "no search text given";
    return std::nullopt;
  }
  return options;
}

}  // namespace quorix::search_tool

#pragma once
// Plays a parsed script against the running game: set-up lines before the first frame,
// then frames, input and checks. A failed check prints where and what was found.
#include <ostream>

#include "app/Game.h"
#include "app/Script.h"

namespace app {

class ScriptDriver {
public:
    ScriptDriver(Game& game, const ScriptProgram& program, std::ostream& out, std::ostream& err);

    // The set-up lines (prefs, prefs-plain); run before the first scene loads.
    bool ApplySetup();
    // The rest; 0 when every check held, 1 at the first failure.
    int Run();

    // Parser options that know this driver's commands and key names.
    static ScriptParseOptions ParseOptions();

private:
    bool Execute(const ScriptCommand& c);
    bool Check(const ScriptCommand& c, const Condition& cond, bool report);
    bool Fail(const ScriptCommand& c, const std::string& detail);
    bool Pointer(const ScriptCommand& c, bool down, bool up);

    Game& game_;
    const ScriptProgram& program_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace app

// The scene loader's rules for numbers and keys: every number field refuses
// a number its type cannot hold with "number out of range" and the field's
// path, and a key given twice is refused at the root as in objects.
#include "support/engine_probe.hpp"

namespace coretest {
namespace {

// The error of a scene text, or "" when it loads.
std::string error_of(engine::Engine& e, const std::string& text) {
  try {
    engine::parse_scene_text(text, "n.json", e.assets());
    return "";
  } catch (const engine::SceneError& err) {
    return err.what();
  }
}

std::string one_object(const std::string& body) {
  return R"({"name": "n", "objects": [{"name": "A", )" + body + "}]}";
}

TEST_F(CoreWorld, EveryNumberFieldRefusesANumberItsTypeCannotHold) {
  make();
  struct Place {
    const char* name;
    std::string (*text)(const std::string& number);
    const char* error;  // after "n.json: /A: "
  };
  const std::vector<Place> places = {
      {"position", [](const std::string& n) { return one_object(R"("position": [)" + n + ", 0]"); },
       "\"position\": number out of range"},
      {"scale", [](const std::string& n) { return one_object(R"("scale": )" + n); },
       "\"scale\": number out of range"},
      {"rotation", [](const std::string& n) { return one_object(R"("rotation": )" + n); },
       "\"rotation\": number out of range"},
      {"a float field",
       [](const std::string& n) {
         return one_object(R"("components": [{"type": "Camera", "orthographicSize": )" + n + "}]");
       },
       "Camera.orthographicSize: number out of range"},
      {"a vector field",
       [](const std::string& n) {
         return one_object(R"("components": [{"type": "BoxCollider", "size": [1, )" + n + "]}]");
       },
       "BoxCollider.size: number out of range"},
      {"a number deep in a list field",
       [](const std::string& n) {
         return one_object(
             R"("components": [{"type": "Animator", "states": [{"name": "S", "tracks": [{"property": "alpha", "keys": [[0, 1], [1, )" +
             n + "]]}]}]}]");
       },
       "Animator.states: number out of range"},
  };
  // Past a float (it would be infinite), past a double (the reader's own
  // range), below a float's smallest (it would be 0), below a double's.
  const std::vector<std::string> out_of_range = {"1e308", "-1e308", "3.5e38", "1.8e308", "-1.8e308",
                                                 "1e400", "1e-320", "1e-400", "-1e-50"};
  const std::vector<std::string> in_range = {"0", "-0.0", "0e-999", "3.4e38", "1e-30", "2.5"};
  for (const Place& p : places) {
    for (const std::string& n : out_of_range) {
      SCOPED_TRACE(std::string(p.name) + " = " + n);
      EXPECT_EQ(error_of(*eng, p.text(n)), std::string("n.json: /A: ") + p.error);
    }
    for (const std::string& n : in_range) {
      SCOPED_TRACE(std::string(p.name) + " = " + n);
      EXPECT_EQ(error_of(*eng, p.text(n)), "");
    }
  }
  // An int field: past the int range, in the same words.
  EXPECT_EQ(
      error_of(
          *eng,
          one_object(R"("components": [{"type": "SpriteRenderer", "sortingOrder": 3000000000}])")),
      "n.json: /A: SpriteRenderer.sortingOrder: number out of range");
}

TEST_F(CoreWorld, SettingsRefuseANumberTheFieldCannotHold) {
  make();
  for (const std::string n : {"1e308", "1e-320", "1e400", "1e-400"}) {
    SCOPED_TRACE(n);
    try {
      engine::parse_settings_text(R"({"Camera.orthographicSize": )" + n + "}", "d.json",
                                  eng->assets());
      ADD_FAILURE() << "no error";
    } catch (const engine::SceneError& err) {
      EXPECT_EQ(std::string(err.what()),
                "d.json: \"Camera.orthographicSize\": number out of range");
    }
  }
}

TEST_F(CoreWorld, ARootKeyGivenTwiceIsRefused) {
  make();
  struct Case {
    const char* text;
    const char* error;
  };
  const std::vector<Case> cases = {
      {R"({"name": "a", "name": "b", "objects": []})", "n.json: name is given twice"},
      {R"({"shape": "any", "objects": [], "shape": "portrait"})", "n.json: shape is given twice"},
      {R"({"objects": [{"name": "A"}], "objects": []})", "n.json: objects is given twice"},
      {R"({"objects": [{"name": "A"}], "objects": [{"name": "B"}]})",
       "n.json: objects is given twice"},
      {R"({"comment": "x", "objects": [], "comment": "y"})", "n.json: comment is given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(error_of(*eng, c.text), c.error);
  }
}

// One pass over the keys: an object of many keys is checked whole, and the
// key given twice is named wherever it is (the cost is in the benchmark).
TEST_F(CoreWorld, AKeyGivenTwiceIsFoundAmongManyKeys) {
  make();
  const int n = 32768;
  auto many = [&](const std::string& twice) {
    std::string body = R"("components": [{"type": "Camera")";
    for (int k = 0; k < n; ++k) body += ", \"k" + std::to_string(k) + "\": 0";
    return one_object(body + ", \"" + twice + "\": 0}]");
  };
  EXPECT_EQ(error_of(*eng, many("k0")), "n.json: /A: Camera.k0 is given twice");
  EXPECT_EQ(error_of(*eng, many("k32767")), "n.json: /A: Camera.k32767 is given twice");
}

}  // namespace
}  // namespace coretest

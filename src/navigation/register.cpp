/*
 * Hands the navigation script classes to the engine, pairing each C++ type with the text name it
 * is registered under. A new navigation script needs its header included here and a line in the
 * function.
 */
#include "navigation/register.hpp"

#include "navigation/accept_consent_btn.hpp"
#include "navigation/aspect_ratio.hpp"
#include "navigation/escape.hpp"
#include "navigation/level_pages.hpp"
#include "navigation/load_scene.hpp"
#include "navigation/next.hpp"
#include "navigation/potrait_kro_screneko.hpp"
#include "navigation/quit.hpp"
#include "navigation/selection_controller.hpp"
#include "navigation/terminate_scene.hpp"
#include "navigation/toggle_on_off.hpp"

namespace game {

// Each string repeats its class name letter for letter, capitals included; the compiler does not
// check that a string and its type agree.
void register_navigation_scripts() {
  engine::register_class<PotraitKroScreneko>("PotraitKroScreneko");
  engine::register_class<AcceptConsentBtn>("AcceptConsentBtn");
  engine::register_class<toggleOnOff>("toggleOnOff");
  engine::register_class<AspectRatio>("AspectRatio");
  engine::register_class<SelectionController>("SelectionController");
  engine::register_class<LevelPages>("LevelPages");
  engine::register_class<next>("next");
  engine::register_class<LoadScene>("LoadScene");
  engine::register_class<escape>("escape");
  engine::register_class<quit>("quit");
  engine::register_class<TerminateScene>("TerminateScene");
}

}  // namespace game

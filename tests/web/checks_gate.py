"""The grown-ups' gate in the browser, by touch as on a phone: the menu's rate
button opens the gate and no page; the gate is drawn on the canvas; a wrong
answer and the close control open nothing; the right answer typed on the
pad opens the store page. Then the grown-ups' corner behind the same gate:
a finger moved along its music slider sets the music's volume, kept in the
store."""
import re

from webcheck import H, check, colour_at, driver, frames, near, open_game, to_menu, wait_until

RATE_PAGE = "market://details?id=com.qelt.pocketriddles"
# Centres in the game's screen pixels (bottom-left origin) on a 1280x720
# picture, from assets/scenes/menu.json: the rate button, the grown-ups'
# icon, and the corner's music slider (520 px wide from x = 400).
RATE = (640 + 385, 360 - 248.4)
GROWN_UPS = (640 - 572, 360 + 290)
MUSIC_SLIDER_Y = 360 + 160
KEY_FACE = (237, 237, 229)  # the pad's digit keys (gate_overlay.cpp)
NUMBERS = {}


def words_to_numbers():
    ones = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
            "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
            "eighteen", "nineteen"]
    tens = ["", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"]
    for n in range(100):
        NUMBERS[ones[n] if n < 20 else tens[n // 10] + ("-" + ones[n % 10] if n % 10 else "")] = n


def answer_of(state):
    """What a grown-up reads from the prompt."""
    prompt = re.search(r'prompt="([^"]*)"', state).group(1)
    if prompt.startswith("Type "):
        return NUMBERS[prompt[5:]]
    a, b = re.match(r"What is (.+) times (.+)\?", prompt).groups()
    return NUMBERS[a] * NUMBERS[b]


def touch_at(page, screen_point):
    """A finger's tap at a point of the game's screen (the page shows it 1:1)."""
    x, y = screen_point[0], H - screen_point[1]
    page.touch("touchStart", [(0, (x, y))])
    frames(page)
    page.touch("touchEnd", [])
    frames(page)


def key_point(page, key):
    x, y = driver(page, f"gate where {key}").strip("()").split(", ")
    return float(x), float(y)


def gate_by_touch(browser, url):
    words_to_numbers()
    page, _ = open_game(browser, url)
    try:
        if not check("gate: the menu", to_menu(page)):
            return
        frames(page, 3)
        touch_at(page, RATE)
        state = driver(page, "gate state")
        check("a touch on the rate button opens the gate, not the store page",
              state.startswith("showing=true") and driver(page, "device urls") == "[]", state)
        x, y = key_point(page, 5)
        # A little off the key's centre, beside its digit's ink.
        face = colour_at(page, [(int(x) - 20, int(H - y) - 20)])[0]
        check("the gate's number pad is drawn on the canvas", near(face, KEY_FACE), f"{face}")
        for d in "100":  # no answer is a hundred
            touch_at(page, key_point(page, d))
        touch_at(page, key_point(page, "ok"))
        state = driver(page, "gate state")
        check("a wrong answer by touch opens nothing and says so",
              "wrong=1" in state and driver(page, "device urls") == "[]", state)
        touch_at(page, key_point(page, "close"))
        check("the close control closes the gate and opens nothing; the menu stays",
              driver(page, "gate state").startswith("showing=false") and
              driver(page, "device urls") == "[]" and driver(page, "scene") == "01 Meniu")
        touch_at(page, RATE)
        answer_by_touch(page)
        check("the right answer by touch opens the store page",
              wait_until(lambda: driver(page, "device urls") == f'["{RATE_PAGE}"]', 5),
              driver(page, "device urls"))
    finally:
        page.close()


def answer_by_touch(page):
    for d in str(answer_of(driver(page, "gate state"))):
        touch_at(page, key_point(page, d))
    touch_at(page, key_point(page, "ok"))


def corner_by_touch(browser, url):
    page, _ = open_game(browser, url)
    try:
        if not check("corner: the menu", to_menu(page)):
            return
        frames(page, 3)
        touch_at(page, GROWN_UPS)
        check("the grown-ups' icon asks the gate first",
              driver(page, "gate state").startswith("showing=true") and
              driver(page, "active /Canvas/GrownUps") == "false")
        answer_by_touch(page)
        check("past the gate the corner opens",
              wait_until(lambda: driver(page, "active /Canvas/GrownUps") == "true", 5))
        # A finger down on the slider's middle, moved to a quarter of it, lifted.
        y = H - MUSIC_SLIDER_Y
        page.touch("touchStart", [(0, (660, y))])
        frames(page)
        for x in (600, 530):
            page.touch("touchMove", [(0, (x, y))])
            frames(page)
        page.touch("touchEnd", [])
        frames(page)
        stored = driver(page, "pref volumeMusic")
        check("a finger on the music slider sets the music to 25 % and keeps it",
              stored.startswith("float 0.25"), stored)
    finally:
        page.close()


def run(browser, url):
    gate_by_touch(browser, url)
    corner_by_touch(browser, url)

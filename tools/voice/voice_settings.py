"""Everything that shapes a recording of a voice line.

Read by make_voice.py (which records with these settings) and check_voice.py
(which checks that every recording was made with them). Standard library only.
"""

import re

# Everything that shapes a recording; part of each line's stamp, so changing
# any of it marks every line stale.
SETTINGS = {
    # flite's clustergen voice rms (male US English; Debian: flite). Of the
    # offline voices Debian packages, the one whose consonants come through
    # clearest (docs/voice.md, "Choosing the voice").
    "engine": "flite",
    "voice": "rms",
    # Below 1 speaks slower: each sound lasts 1/speed as long (flite's
    # duration_stretch). At 1.0 the voice says about 180 words a minute;
    # children of five to eight follow 120-150. 0.82, with a pause between
    # sentences, gives about 140 over all the speech (pauses included;
    # tools/voice/check_voice.py measures it).
    "speed": 0.82,
    # Each sentence of a line is spoken on its own and followed by this much
    # silence (on top of the voice's own), as one pauses for a child.
    "sentence_pause_s": 0.3,
    "target_lufs": -18.0,
    # The true peak (4x oversampled) of the encoded file stays at or below
    # this after the loudness gain: a limiter on the oversampled signal.
    "true_peak_dbtp": -1.0,
    # The last sound fades out over fade_out_s and is followed by this much
    # silence, so no line ends while its last sound still rings.
    "fade_out_s": 0.04,
    "silence_after_s": 0.2,
    "sample_rate": 22050,
    "vorbis_quality": 3,
    # Spellings that help the voice say a word right (it spells "Shh" out
    # letter by letter); the shown text and the manifest keep the real
    # spelling, and the voice check listens for what is said.
    "say_as": {"MIA": "Mia", "tick-tock": "tick tock", "Feb": "February", "Shh": "Shush"},
    "version": 4,
}


def tts_text(text):
    """The text as the voice is given it: the say_as spellings applied."""
    out = text
    for shown, said in SETTINGS["say_as"].items():
        out = re.sub(r"\b%s\b" % re.escape(shown), said, out)
    return out

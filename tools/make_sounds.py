#!/usr/bin/env python3
"""Makes every sound clip of the game: content/audio/*.ogg.

Run from the repository root (needs python3, espeak-ng and sox with Ogg
Vorbis, all installed by scripts/setup):

    tools/make_sounds.py            # writes the clips the content names
    tools/make_sounds.py --list     # prints what it would write, writes nothing

It reads the audio clip list of every scene file (and the level include
files) and writes one clip for each clip that names a file. Music, engine
hum, ticks, horns, doors and animal calls are synthesised here, from
oscillators and seeded noise; voice lines are spoken by espeak-ng in a few
voices. A clip name the tables below do not know becomes a voice line that
says its name, so a new voice line in the content gets a clip at the next
run; give it its own line in VOICES when the words matter. The output is
checked in, so a build never runs this; a rerun rewrites every clip (Ogg streams
get new serial numbers), so commit only the clips you meant to change. Everything is mono, 22,050 Hz, Ogg
Vorbis at a low quality, to keep the repository small.

Every clip leaves here at the loudness its kind is mixed at (LOUDNESS below,
RMS in dB of full scale, peaks held under -1 dB): voice lines loudest, then
animals and horns, then music, the engine hum and the ambience lowest, so
that with the sources' volumes and the default sliders a voice line stands
well above the music and the hum. `vanride-loudness` measures the mix.
"""
import json
import math
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(ROOT, "content")

# Voice lines: clip name -> (espeak-ng voice, words). The voices differ so
# that passengers, driver and announcer sound like different people.
VOICES = {
    "BurgarRate": ("en+m3", "Brother, what is the rate of one burger?"),
    "SamosaSound": ("en+f3", "Hot samosa! Fresh samosa!"),
    "BhaiYheStoph": ("en+m5", "Brother, is this the stop?"),
    "Terminal": ("en-us+m2", "Next stop, the bus terminal."),
    "DriverBhais": ("en+m4", "Driver brother, please wait for us!"),
    "JaldiAio": ("en+f2", "Come quickly, the van is leaving!"),
    "pikpersnL2S": ("en+m3", "Thank you for stopping, driver."),
    "AttentionZooSound": ("en-us+f4", "Attention please. The zoo is ahead. Drive slowly."),
    "FemailB": ("en+f4", "Brother, drop me at the next stop please."),
    "ShakaLakaSound": ("en+m6", "Shaka laka boom boom!"),
    "LoBhai": ("en+m4", "Here you are, brother."),
    "RukoBhai": ("en+m5", "Stop, brother, stop!"),
    "GPMSound": ("en-us+m3", "Good morning, passengers. Please take your seats."),
}
# Several people at once for the crowd at a stop.
CROWD = {
    "PeopleTalking": [
        ("en+m3", "Where is this van going?"),
        ("en+f3", "I hope we get a seat today."),
        ("en+m5", "The traffic was terrible this morning."),
        ("en-us+f4", "Did you see the new shop near the zoo?"),
    ],
}


def tone(freq, seconds, volume=0.3, shape="sine", attack=0.01, release=0.05, vibrato=0.0):
    n = int(seconds * RATE)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq * (1 + vibrato * math.sin(2 * math.pi * 5 * t))
        phase += 2 * math.pi * f / RATE
        if shape == "sine":
            v = math.sin(phase)
        elif shape == "square":
            v = 1.0 if math.sin(phase) >= 0 else -1.0
        elif shape == "saw":
            v = 2 * ((phase / (2 * math.pi)) % 1) - 1
        else:  # soft: a sine with two overtones
            v = math.sin(phase) + 0.3 * math.sin(2 * phase) + 0.15 * math.sin(3 * phase)
        env = min(1.0, t / attack if attack > 0 else 1.0, (seconds - t) / release if release > 0 else 1.0)
        out.append(v * volume * max(0.0, env))
    return out


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def mix(*tracks):
    n = max(len(t) for t in tracks)
    out = [0.0] * n
    for t in tracks:
        for i, v in enumerate(t):
            out[i] += v
    return out


def noise(seconds, volume, seed, lowpass=0.1):
    rng = random.Random(seed)
    out, y = [], 0.0
    for _ in range(int(seconds * RATE)):
        y += lowpass * (rng.uniform(-1, 1) - y)
        out.append(y * volume)
    return out


def sweep(f0, f1, seconds, volume=0.3, shape="soft"):
    n = int(seconds * RATE)
    out, phase = [], 0.0
    for i in range(n):
        f = f0 + (f1 - f0) * i / max(1, n - 1)
        phase += 2 * math.pi * f / RATE
        v = math.sin(phase) + (0.4 * math.sin(2 * phase) if shape == "soft" else 0)
        env = min(1.0, i / (0.02 * RATE), (n - i) / (0.05 * RATE))
        out.append(v * volume * env)
    return out


NOTE = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


def freq(note):
    name, octave = note[:-1], int(note[-1])
    semis = NOTE[name[0]] + (1 if "#" in name else 0) + 12 * (octave - 4)
    return 440.0 * 2 ** (semis / 12)


def song(seed, chords, melody_scale, bars, beat, lead_shape):
    """A loop: a chord pad, a bass line and a seeded melody over it."""
    rng = random.Random(seed)
    pad, bass, lead = [], [], []
    for bar in range(bars):
        chord = chords[bar % len(chords)]
        pad += mix(*[tone(freq(n), 4 * beat, 0.06, "soft", 0.2, 0.3) for n in chord])
        root = freq(chord[0]) / 2
        for k in range(4):
            bass += tone(root * (1.5 if k == 2 else 1), beat, 0.12, "sine", 0.01, 0.1)
        for _ in range(8):
            if rng.random() < 0.75:
                lead += tone(freq(rng.choice(melody_scale)), beat / 2, 0.08, lead_shape, 0.01, 0.08)
            else:
                lead += silence(beat / 2)
    return mix(pad, bass, lead)


def music(name):
    c_major = ["C5", "D5", "E5", "G5", "A5", "C6"]
    a_minor = ["A4", "C5", "D5", "E5", "G5", "A5"]
    g_major = ["G4", "A4", "B4", "D5", "E5", "G5"]
    tracks = {
        "Music1": (1, [["C4", "E4", "G4"], ["A3", "C4", "E4"], ["F3", "A3", "C4"], ["G3", "B3", "D4"]], c_major, 12, 0.42, "soft"),
        "Music2": (2, [["A3", "C4", "E4"], ["F3", "A3", "C4"], ["C4", "E4", "G4"], ["G3", "B3", "D4"]], a_minor, 12, 0.36, "square"),
        "Music3": (3, [["G3", "B3", "D4"], ["E3", "G3", "B3"], ["C4", "E4", "G4"], ["D4", "F#4", "A4"]], g_major, 12, 0.45, "sine"),
        "MenuMusic": (4, [["F3", "A3", "C4"], ["G3", "B3", "D4"], ["E3", "G3", "B3"], ["A3", "C4", "E4"]], c_major, 8, 0.5, "soft"),
        "IntroMusic": (5, [["D4", "F#4", "A4"], ["B3", "D4", "F#4"], ["G3", "B3", "D4"], ["A3", "C#4", "E4"]],
                       ["D5", "E5", "F#5", "A5", "B5", "D6"], 8, 0.4, "soft"),
    }
    return song(*tracks[name])


def splash_sting():
    """A short rising chime for the splash screen: three notes and a chord."""
    out = []
    for n in ["G4", "C5", "E5"]:
        out += tone(freq(n), 0.12, 0.25, "soft", 0.005, 0.04)
    out += mix(*[tone(freq(n), 1.1, 0.12, "soft", 0.01, 0.7) for n in ["C5", "E5", "G5", "C6"]])
    return out


def ambience():
    """A quiet outdoor bed that loops: low wind and distant traffic rumble,
    with a few chirps. Whole seconds of it, faded to meet at the seam."""
    seconds = 8
    wind = noise(seconds, 0.5, 41, 0.02)
    rumble = noise(seconds, 0.5, 43, 0.004)
    bed = [w * (0.7 + 0.3 * math.sin(2 * math.pi * i / (RATE * seconds))) + 0.8 * r
           for i, (w, r) in enumerate(zip(wind, rumble))]
    rng = random.Random(47)
    chirps = silence(0.6)
    while len(chirps) < len(bed) - RATE:
        f = rng.uniform(2600, 3800)
        chirps += sweep(f, f * 1.25, 0.07, 0.05, "sine") + silence(rng.uniform(0.4, 1.6))
    out = mix(bed, chirps)[:len(bed)]
    fade = int(0.2 * RATE)  # the loop's seam: the start faded in over the end
    for i in range(fade):
        k = i / fade
        out[i] = out[i] * k + out[len(out) - fade + i] * (1 - k)
    return out[:len(out) - fade]


def door_hiss():
    """The van's air door: a hiss of air that falls away, and the thud of the door."""
    hiss = noise(0.7, 0.6, 13, 0.6)
    hiss = [v * math.exp(-3.0 * i / RATE) * min(1.0, i / (0.01 * RATE)) for i, v in enumerate(hiss)]
    return mix(hiss, silence(0.55) + tone(65, 0.15, 0.6, "sine", 0.002, 0.12))


def complete():
    notes = ["C5", "E5", "G5", "C6"]
    out = []
    for n in notes:
        out += tone(freq(n), 0.18, 0.25, "soft", 0.01, 0.05)
    out += mix(*[tone(freq(n), 1.6, 0.12, "soft", 0.02, 0.8) for n in ["C5", "E5", "G5", "C6"]])
    return out


def indicator():
    click = mix(tone(2400, 0.012, 0.5, "square", 0.0005, 0.008), noise(0.012, 0.2, 7, 0.6))
    return click + silence(0.388) + tone(1900, 0.012, 0.4, "square", 0.0005, 0.008) + silence(0.388)


def horn(low, high, seconds):
    return mix(tone(low, seconds, 0.22, "saw", 0.02, 0.08), tone(high, seconds, 0.18, "saw", 0.02, 0.08))


def engine_hum():
    # Loops cleanly: whole cycles of 40 Hz and its harmonics in one second.
    # The harmonics up to 480 Hz carry it on a phone's small speaker, which
    # plays little of the 40 Hz itself.
    out = []
    for i in range(RATE):
        t = i / RATE
        v = 0.35 * math.sin(2 * math.pi * 40 * t) + 0.2 * math.sin(2 * math.pi * 80 * t)
        v += 0.1 * math.sin(2 * math.pi * 120 * t) + 0.05 * math.sin(2 * math.pi * 200 * t)
        v += 0.08 * math.sin(2 * math.pi * 240 * t) + 0.05 * math.sin(2 * math.pi * 320 * t)
        v += 0.03 * math.sin(2 * math.pi * 480 * t)
        out.append(v * (0.8 + 0.2 * math.sin(2 * math.pi * 8 * t)))
    return out


def door():
    return mix(noise(0.5, 0.4, 11, 0.05), sweep(180, 90, 0.5, 0.15, "sine")) + tone(70, 0.12, 0.5, "sine", 0.002, 0.1)


def siren():
    out = []
    for _ in range(2):
        out += sweep(650, 950, 0.6, 0.25) + sweep(950, 650, 0.6, 0.25)
    return out


def helicopter():
    out = noise(2.0, 0.5, 5, 0.08)
    return [v * (0.5 + 0.5 * abs(math.sin(2 * math.pi * 6 * i / RATE))) for i, v in enumerate(out)]


def animal(name):
    if name == "CowSound":
        return mix(sweep(160, 120, 1.4, 0.3), noise(1.4, 0.05, 21, 0.1))
    if name == "GoatSound":
        return [v * (0.6 + 0.4 * math.sin(2 * math.pi * 14 * i / RATE)) for i, v in enumerate(sweep(420, 380, 0.9, 0.3))]
    if name == "TigerSound":
        return mix(sweep(140, 70, 1.5, 0.3, "saw"), noise(1.5, 0.25, 23, 0.2))
    if name == "WolfSound":
        return sweep(350, 700, 0.6, 0.25, "sine") + sweep(700, 500, 1.4, 0.25, "sine")
    if name == "BanderSound":  # a monkey's chatter
        out = []
        for k in range(6):
            out += sweep(900 + 80 * k, 1300, 0.12, 0.25) + silence(0.05)
        return out
    if name == "BirdsSound":
        rng = random.Random(31)
        out = []
        for _ in range(10):
            f = rng.uniform(2500, 4200)
            out += sweep(f, f * 1.3, 0.08, 0.15, "sine") + silence(rng.uniform(0.05, 0.25))
        return out
    return None


SYNTH = {
    "Music1": lambda: music("Music1"),
    "Music2": lambda: music("Music2"),
    "Music3": lambda: music("Music3"),
    "MenuMusic": lambda: music("MenuMusic"),
    "IntroMusic": lambda: music("IntroMusic"),
    "SplashSting": splash_sting,
    "Ambience": ambience,
    "PressureSound": door_hiss,
    "CompleteMusic": complete,
    "IndicatorTick": indicator,
    "Horn": lambda: horn(330, 415, 0.7),
    "TrafficHorn": lambda: horn(280, 350, 0.5),
    "EngineHum": engine_hum,
    "DoorSound": door,
    "PoliceSciron": siren,
    "HelicopterSound": helicopter,
}
for _animal in ["CowSound", "GoatSound", "TigerSound", "WolfSound", "BanderSound", "BirdsSound"]:
    SYNTH[_animal] = (lambda a: (lambda: animal(a)))(_animal)


# The RMS each kind of clip is made at, dB of full scale.
LOUDNESS = {"voice": -14.0, "crowd": -23.0, "music": -16.0, "menu": -15.0, "sting": -16.0, "jingle": -15.0, "animal": -17.0,
            "horn": -16.0, "hum": -22.0, "tick": -27.0, "door": -25.0, "ambience": -32.0}
KIND = {"Music1": "music", "Music2": "music", "Music3": "music", "MenuMusic": "menu", "IntroMusic": "music",
        "CompleteMusic": "jingle", "SplashSting": "sting", "IndicatorTick": "tick", "Horn": "horn",
        "TrafficHorn": "horn", "PoliceSciron": "horn", "EngineHum": "hum", "DoorSound": "door",
        "PressureSound": "door", "Ambience": "ambience", "PeopleTalking": "crowd"}
PEAK = 10 ** (-1 / 20)  # peaks stay under -1 dB


def kind_of(name):
    if name in KIND:
        return KIND[name]
    if name in SYNTH:
        return "animal"
    return "voice"


def leveled(samples, rms_db):
    """`samples` scaled to an RMS of `rms_db`, their peaks bent softly under -1 dB."""
    if not samples:
        return samples
    rms = math.sqrt(sum(v * v for v in samples) / len(samples))
    if rms <= 0:
        return samples
    gain = 10 ** (rms_db / 20) / rms
    knee = PEAK * 0.7
    out = []
    for v in samples:
        x = v * gain
        a = abs(x)
        if a > knee:  # above the knee the curve flattens toward the ceiling
            a = knee + (PEAK - knee) * math.tanh((a - knee) / (PEAK - knee))
        out.append(math.copysign(a, x))
    return out


def read_wav(path):
    with wave.open(path, "rb") as w:
        n, width, channels = w.getnframes(), w.getsampwidth(), w.getnchannels()
        data = w.readframes(n)
    if width != 2 or channels != 1:
        raise SystemExit(f"{path}: expected 16-bit mono")
    return [v / 32768 for v in struct.unpack("<%dh" % n, data)]


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, v)) * 32767)) for v in samples))


def speak(path, voice, words):
    """A spoken line, its silence trimmed from both ends and its dynamics
    evened out so that it can be made loud without harsh peaks."""
    raw = path + ".raw.wav"
    subprocess.run(["espeak-ng", "-v", voice, "-s", "150", "-w", raw, words], check=True)
    subprocess.run(["sox", "-q", raw, "-r", str(RATE), "-c", "1", path,
                    "silence", "1", "0.02", "0.5%", "reverse", "silence", "1", "0.02", "0.5%", "reverse",
                    "compand", "0.003,0.08", "6:-70,-60,-40,-26,-30,-20,-20,-15,-10,-11,0,-9", "0", "-90", "0.01"],
                   check=True)


def to_ogg(src, dst):
    subprocess.run(["sox", "-q", src, "-r", str(RATE), "-c", "1", "-C", "0", dst], check=True)


def strip_comments(text):
    out, i, n, in_string = [], 0, len(text), False
    while i < n:
        c = text[i]
        if in_string:
            out.append(c)
            if c == "\\" and i + 1 < n:
                out.append(text[i + 1])
                i += 1
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
            out.append(c)
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            continue
        else:
            out.append(c)
        i += 1
    return "".join(out)


def content_clips():
    """(name, file) of every clip with a file in every scene file."""
    clips = {}
    for folder, _, files in os.walk(CONTENT):
        for f in sorted(files):
            if not f.endswith(".json"):
                continue
            with open(os.path.join(folder, f), encoding="utf-8") as fh:
                data = json.loads(strip_comments(fh.read()))
            if not isinstance(data, dict):
                continue
            for clip in data.get("assets", {}).get("audioClips", []):
                if clip.get("file"):
                    clips[clip["name"]] = clip["file"]
    return clips


def words_of(name):
    return " ".join(re.findall(r"[A-Z]?[a-z]+|[A-Z]+(?![a-z])|\d+", name)) or name


def make(name, dst, tmp):
    wav = os.path.join(tmp, name + ".wav")
    if name in SYNTH:
        samples = SYNTH[name]()
    elif name in CROWD:
        parts = []
        for k, (voice, words) in enumerate(CROWD[name]):
            p = os.path.join(tmp, f"{name}{k}.wav")
            speak(p, voice, words)
            parts.append(p)
        subprocess.run(["sox", "-q", "-m"] + parts + [wav], check=True)
        samples = read_wav(wav)
    else:
        voice, words = VOICES.get(name, ("en+m3", words_of(name)))
        speak(wav, voice, words)
        samples = read_wav(wav)
    write_wav(wav, leveled(samples, LOUDNESS[kind_of(name)]))
    to_ogg(wav, dst)


def main():
    listing = "--list" in sys.argv[1:]
    clips = content_clips()
    with tempfile.TemporaryDirectory() as tmp:
        for name, rel in sorted(clips.items()):
            if rel.startswith("/") or ".." in rel.split("/") or not rel.endswith(".ogg"):
                print(f"skipped {name}: {rel} is not an .ogg path inside content/")
                continue
            kind = "synth" if name in SYNTH else "crowd" if name in CROWD else "voice" if name in VOICES else "voice (its name)"
            level = f"{LOUDNESS[kind_of(name)]:.0f} dB"
            print(f"{name:20} {kind:16} {level:>7}  content/{rel}")
            if listing:
                continue
            dst = os.path.join(CONTENT, rel)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            make(name, dst, tmp)


if __name__ == "__main__":
    main()

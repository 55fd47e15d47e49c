#!/usr/bin/env python3
"""Which language pack the program picks: python3 language_e2e.py TOVO_EXE CASE."""
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tovo_e2e import check, run_case  # noqa: E402

LANG_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui", "lang")
# CJK ideographs, their punctuation and the full-width forms.
CJK = re.compile("[\u2e80-\u9fff\uf900-\ufaff\ufe30-\ufe4f\uff00-\uffef]")


def bridge_language(d, exe):
    """"LANG get" answers the pack of the system language, or the one the setting names."""
    packs = {}
    for code in ("zh-CN", "zh-TW", "en"):
        with open(os.path.join(LANG_DIR, code + ".json"), encoding="utf-8") as f:
            packs[code] = json.load(f)["main"]

    def main_section(locale, setting=None):
        data = d.data_dir("lang-%s-%s" % (locale, setting),
                          cfg=None if setting is None else {"language": setting})
        env = dict(d.env, LANG=locale)
        r = subprocess.run([exe, "--data-dir", data, "--bridge", "LANG", "get"], env=env,
                           capture_output=True, text=True, timeout=60)
        check(r.returncode == 0, "LANG get under %s: %r" % (locale, r.stdout + r.stderr))
        return json.loads(json.loads(r.stdout))

    for locale in ("en_US.UTF-8", "de_DE.UTF-8", "C.UTF-8"):
        got = main_section(locale)
        check(got == packs["en"], "%s: %r" % (locale, got.get("lang")))
        check(not CJK.search(json.dumps(got, ensure_ascii=False)), "%s: Chinese text" % locale)
    check(main_section("zh_CN.UTF-8") == packs["zh-CN"], "zh_CN")
    check(main_section("zh_TW.UTF-8") == packs["zh-TW"], "zh_TW")
    for locale, setting, code in (("en_US.UTF-8", 1, "zh-CN"), ("en_US.UTF-8", 2, "zh-TW"),
                                  ("zh_CN.UTF-8", 3, "en"), ("zh_TW.UTF-8", 3, "en")):
        got = main_section(locale, setting)
        check(got == packs[code], "language=%d under %s: %r" % (setting, locale, got.get("lang")))


CASES = {f.__name__: f for f in (bridge_language,)}


def main():
    return run_case(CASES)


if __name__ == "__main__":
    sys.exit(main())

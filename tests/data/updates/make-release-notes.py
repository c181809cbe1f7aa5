#!/usr/bin/env python3
"""Writes the long release-notes fixtures edge-desktop-real.html and
edge-mobile-real.html: pages laid out as the real Stable-channel notes are
(headings in the forms they have had since 2024, a note under each, page
chrome and scripts around them), about 300 KiB each. Run it from this
folder; the output is committed, so the tests do not need it."""

import datetime
import random

random.seed(20251218)

HEAD = """<!DOCTYPE html>
<html class="hasSidebar hasPageActions hasBreadcrumb conceptual" lang="en-us" dir="ltr" data-css-variable-support="true">
<head>
<meta charset="utf-8" />
<meta name="viewport" content="width=device-width, initial-scale=1.0" />
<title>{title} | Example Docs</title>
<meta name="description" content="This article describes the updates for the {title} (Version 143.0.3650.96)." />
<script type="text/javascript">window.config = {{"versions": ["Version 999.0.9999.99: January 1, 2030"], "build": "2.1.0"}};</script>
<style>h2::before {{ content: "Version 998.0.1.1: (Stable)"; }}</style>
</head>
<body lang="en-us" dir="ltr">
<header><nav><a href="/">Docs</a> <a href="/edge">Microsoft Edge</a></nav></header>
<main id="main" role="main" class="content">
<h1 id="{anchor}">{title}</h1>
<p>These release notes provide information about new features and non-security updates that are included in the {channel}.</p>
<!-- <h2 id="version-1440370000">Version 144.0.3700.0: January 15, 2026</h2> planned, do not publish -->
<div class="alert is-info"><p class="alert-title"><span class="docon docon-status-error-outline" aria-hidden="true"></span> Note</p>
<p>For the Stable Channel, expect updates one to three weeks after the initial release.</p></div>
"""

TAIL = """</main>
<footer><p>Version 0.0.0.0: this site's own version, not a release.</p>
<ul><li><a href="/privacy">Privacy</a></li><li><a href="/terms">Terms of Use</a></li></ul></footer>
<script>document.querySelectorAll('h2').forEach(function (h) {{ h.dataset.seen = '1'; }});</script>
</body>
</html>
"""

FIXES = [
    "Fixed various bugs and performance issues.",
    "Fixed various bugs and performance issues, Stable channel security updates are listed here.",
    "This update contains a fix for CVE-2025-{n}, which has been reported by the Chromium team as having an exploit in the wild. "
    "For more information, see the Security Update Guide.",
    "Stable channel security updates are listed <a href=\"https://example.invalid/sug\">here</a>.",
]

FEATURES = (
    "<h3 id=\"feature-updates-{a}\">Feature updates</h3>\n"
    "<ul>\n<li><p><strong>Improved reliability of the browser's sync.</strong> Version information is shown "
    "on the About page (edge://settings/help), see Version {v} there.</p></li>\n"
    "<li><p><strong>Policy updates.</strong> New policy <code>ExamplePolicyEnabled</code> (Version 1.2.3.4 of the template).</p></li>\n"
    "</ul>\n"
    "<h3 id=\"policy-updates-{a}\">Policy updates</h3>\n<h4 id=\"new-policies-{a}\">New policies</h4>\n"
    "<ul>\n<li><a href=\"/policies#x{a}\">ExamplePolicy{a}</a> - Lets admins configure the thing.</li>\n</ul>\n"
)


def date_text(day, no_space=False):
    text = day.strftime("%B ") + str(day.day) + ("," if no_space else ", ") + str(day.year)
    return text


def anchor(text):
    return "".join(c for c in text.lower() if c.isalnum() or c == " ").replace(" ", "-")


def entry(heading, note, features=False, version=""):
    out = f'<h2 id="{anchor(heading)}">{heading}</h2>\n<p>{note}</p>\n'
    if features:
        out += FEATURES.format(a=random.randint(1000, 9999), v=version)
    return out


def desktop():
    body = []
    # Newest first, as the page lists them, with the irregular ones seen.
    body.append(entry("Version 143.0.3650.96: December 18, 2025", "Fixed various bugs and performance issues."))
    body.append(entry("Version 142.0.3595.136: December 18, 2025",
                      "Fixed various bugs, and performance issues for Extended Stable Channel."))
    body.append(entry("Version 143.0.3650.80: December 12, 2025", FIXES[2].format(n=13223)))
    body.append(entry("Version 143.0.3650.66: December 4, 2025", FIXES[0], True, "143.0.3650.66"))
    day = datetime.date(2025, 11, 28)
    major, build, patch = 142, 3595, 120
    while day > datetime.date(2024, 1, 10):
        version = f"{major}.0.{build}.{patch}"
        irregular = random.random()
        if irregular < 0.03:
            heading = f"Version {version}: {date_text(day, no_space=True)}"
        else:
            heading = f"Version {version}: {date_text(day)}"
        if random.random() < 0.08:
            body.append(entry(f"Version {major - 1}.0.{build - 60}.{patch + 40}: {date_text(day)}",
                              "Fixed various bugs, and performance issues for Extended Stable Channel."))
        body.append(entry(heading, random.choice(FIXES).format(n=random.randint(10000, 99999)),
                          random.random() < 0.25, version))
        if random.random() < 0.05:
            body.append(entry(f"Version {major}.0.xxxx.xx: {day.strftime('%B')} x, {day.year}",
                              "Placeholder for the next release."))
        day -= datetime.timedelta(days=random.randint(3, 9))
        patch -= random.randint(6, 20)
        if patch < 20:
            major -= 1
            build -= random.randint(50, 60)
            patch = random.randint(100, 140)
    body.append(entry("Version 130.0.2849.56: October 24, 2024", FIXES[0]))
    return (HEAD.format(title="Release notes for Microsoft Edge Stable Channel",
                        anchor="release-notes-for-microsoft-edge-stable-channel", channel="Stable Channel")
            + "".join(body) + TAIL.format())


def mobile():
    body = []
    body.append(entry("Version 137.0.3296.68 (Android): June 9, 2025", FIXES[0]))
    body.append(entry("Version 137.0.3296.53 (Android and iOS): June 3, 2025", FIXES[0]))
    body.append(entry("Version 136.0.3240.77 (iOS): May 19, 2025", FIXES[0]))
    body.append(entry("Version 136.0.3240.76 (Android): May 19, 2025", FIXES[0]))
    day = datetime.date(2025, 5, 12)
    major, build, patch = 136, 3240, 64
    while day > datetime.date(2023, 6, 1):
        version = f"{major}.0.{build}.{patch}"
        if day < datetime.date(2024, 2, 1):
            heading = f"Version {version}: {date_text(day)}"
            body.append(entry(heading, FIXES[0], random.random() < 0.2, version))
        else:
            choice = random.random()
            if choice < 0.4:
                body.append(entry(f"Version {version} (Android and iOS): {date_text(day)}", FIXES[0]))
            elif choice < 0.7:
                body.append(entry(f"Version {version} (iOS): {date_text(day)}", FIXES[0]))
                body.append(entry(f"Version {major}.0.{build}.{patch - 1} (Android): {date_text(day)}", FIXES[0]))
            elif choice < 0.75:
                body.append(entry(f"Version {version}: (iOS): {date_text(day)}", FIXES[0]))
            else:
                body.append(entry(f"Version {version} (Android): {date_text(day, no_space=random.random() < 0.2)}",
                                  random.choice(FIXES).format(n=random.randint(10000, 99999)), random.random() < 0.2,
                                  version))
        day -= datetime.timedelta(days=random.randint(3, 8))
        patch -= random.randint(4, 12)
        if patch < 20:
            major -= 1
            build -= random.randint(50, 60)
            patch = random.randint(60, 110)
    return (HEAD.format(title="Release notes for Microsoft Edge Mobile Stable Channel",
                        anchor="release-notes-for-microsoft-edge-mobile-stable-channel", channel="mobile Stable Channel")
            + "".join(body) + TAIL.format())


def padded(text, size):
    # Long pages: the real ones hold the whole history; repeat older
    # feature notes (no headings) until the page is about that long.
    filler = ("<div class=\"older\"><p>Older notes: Microsoft Edge release schedule, version history and the "
              "policy reference are kept on other pages. Version numbers follow major.minor.build.patch.</p></div>\n")
    at = text.rfind("</main>")
    while len(text) < size:
        text = text[:at] + filler * 40 + text[at:]
    return text


with open("edge-desktop-real.html", "w", encoding="utf-8") as out:
    out.write(padded(desktop(), 300 * 1024))
with open("edge-mobile-real.html", "w", encoding="utf-8") as out:
    out.write(padded(mobile(), 300 * 1024))

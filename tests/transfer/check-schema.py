#!/usr/bin/python3
"""Holds the settings files vesmara-cli writes, and the example files,
against the JSON Schema in the repository: every file the program writes
follows it, and files it refuses are refused by the schema too.

    check-schema.py SCHEMA VESMARA-CLI GOOD-FILE... -- BAD-FILE...
"""
import json
import os
import subprocess
import sys
import tempfile

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is missing (scripts/install-deps installs it)")
    sys.exit(77)

schema_path, cli = sys.argv[1], sys.argv[2]
rest = sys.argv[3:]
good = rest[: rest.index("--")] if "--" in rest else rest
bad = rest[rest.index("--") + 1:] if "--" in rest else []

schema = json.load(open(schema_path, encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
failures = 0


def check(name, document, valid):
    global failures
    errors = list(validator.iter_errors(document))
    if valid and errors:
        failures += 1
        print(f"{name}: does not follow the schema: {errors[0].message} at {list(errors[0].absolute_path)}")
    elif not valid and not errors:
        failures += 1
        print(f"{name}: follows the schema, but the program refuses it")


with tempfile.TemporaryDirectory() as home:
    env = dict(os.environ, XDG_CONFIG_HOME=home, VESMARA_OS_VERSION="18.5")

    def run(*args):
        return subprocess.run([cli, *args], env=env, check=True, capture_output=True, text=True).stdout

    # A store with every kind of user data, made through the command line.
    run("global", "set", "--user-agent", "Mozilla/5.0 (Global)", "--viewport", "tablet", "--auto-refresh", "on")
    run("sites", "add", "https://Shop.Example.com/cart", "--user-agent", "Mozilla/5.0 (Shop)", "--viewport", "mobile")
    run("sites", "add", "bücher.example", "--user-agent", "Mozilla/5.0 (Books)")
    run("sites", "add", "bank.example", "--own")
    run("containers", "set", "Work", "--user-agent", "Mozilla/5.0 (Work)", "--viewport", "desktop")
    run("containers", "set", "Banking", "--own")
    run("presets", "add", "--name", "My Phone", "--user-agent", "Phone/1.0 (%OS_MAJOR%)", "--viewport", "mobile",
        "--source", "https://example.com/phone")
    run("presets", "hide", "Safari (macOS)")
    run("presets", "edit", "Safari (iOS)", "--name", "Safari (my iPhone)")
    check("vesmara-cli export", json.loads(run("export")), True)

for name in good:
    check(name, json.load(open(name, encoding="utf-8")), True)
for name in bad:
    check(name, json.load(open(name, encoding="utf-8")), False)
sys.exit(1 if failures else 0)

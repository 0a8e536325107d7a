"""Checks that the example in python/README.md is python/example.py and
that it runs with the README's command (environment as the README sets it)."""
import os
import re
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "README.md"), encoding="utf-8") as f:
    readme = f.read()
blocks = re.findall(r"```python\n(.*?)```", readme, re.S)
with open(os.path.join(here, "example.py"), encoding="utf-8") as f:
    example = f.read()
if not blocks or blocks[0] != example:
    sys.exit("the example in README.md differs from example.py")
commands = re.findall(r"```sh\n(.*?)```", readme, re.S)
if not commands or "/usr/bin/python3 python/example.py" not in commands[0]:
    sys.exit("README.md does not give the command that runs example.py")
out = subprocess.run(["/usr/bin/python3", os.path.join(here, "example.py")], check=True,
                     capture_output=True, text=True).stdout
print(out)
if "m0 =" not in out or "refused: 2" not in out:
    sys.exit("unexpected output of example.py")

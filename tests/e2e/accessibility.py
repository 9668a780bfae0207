#!/usr/bin/python3
"""Walks Ardivo's accessible tree as a screen reader does, over the accessibility bus.

Usage: accessibility.py READY [--text FILE]
  READY         written once the event listener is registered: start the program after it
  --text FILE   the editor must hold FILE's text (the program was started with FILE, which is not
                UTF-8), and what the program does is announced: the file opened, a refused typed
                character, an encode, an error box, and the undo of the encode

Checks the names, roles and actions of the main window's controls, presses "Codificar" through
its action and finds the password dialog with its named field, then does the same for "Créditos".
Announcements are heard as Orca hears them: a notification object shown, named by the text.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

COMMANDS = ["Novo", "Abrir", "Salvar", "Codificar", "Decodificar", "Sair", "Créditos"]
# What a screen reader announces as each command's keys (AT-SPI joins several with ';').
KEYS = {"Novo": "Alt+N", "Abrir": "Alt+A;Ctrl+O", "Salvar": "Alt+S;Ctrl+S", "Codificar": "Alt+C",
        "Decodificar": "Alt+D", "Sair": "", "Créditos": "F1"}
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def wait_for(what, find, timeout=15.0):
    """Polls find() until it returns something: the tree fills in as windows are mapped. Events
    that come meanwhile are delivered."""
    end = time.monotonic() + timeout
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        found = find()
        if found:
            return found
        while context.iteration(False):
            pass
        time.sleep(0.05)
    raise SystemExit("FAIL: " + what)


# Every notification shown, by its name, in order: what a screen reader says.
heard = []


def on_showing(event):
    try:
        if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
            heard.append(event.source.name)
    except Exception:  # an object gone before it was asked
        pass


def wait_heard(text):
    """Waits until text has been announced, and forgets what was heard up to it."""
    wait_for("never heard %r (heard: %r)" % (text, heard), lambda: text in heard)
    del heard[:heard.index(text) + 1]


pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
with open(sys.argv[1], "w") as ready:
    ready.write("listening\n")
args = sys.argv[2:]


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def find(root, role, name):
    return [n for n in walk(root) if n.getRole() == role and n.name == name and showing(n)]


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        raise SystemExit("FAIL: '%s' has no Press action: %s" % (node.name, names))
    action.doAction(names.index("Press"))


def app():
    for a in pyatspi.Registry.getDesktop(0):
        if a is not None and a.name == "Ardivo":
            return a
    return None


ardivo = wait_for("the program never appeared on the accessibility bus", app)
main = wait_for("no main window titled Ardivo", lambda: [w for w in ardivo if w.name == "Ardivo" and showing(w)])[0]
if main.getRole() != pyatspi.ROLE_FRAME:
    fail("the main window is a %s, not a frame" % main.getRoleName())
# The editor is the last control to be created and shown with the window.
wait_for("no editor named Texto", lambda: find(main, pyatspi.ROLE_TEXT, "Texto"))

buttons = {}
for name in COMMANDS:
    found = find(main, pyatspi.ROLE_PUSH_BUTTON, name)
    if len(found) != 1:
        fail("%d push buttons named '%s' in the main window" % (len(found), name))
        continue
    buttons[name] = found[0]
    action = found[0].queryAction()
    actions = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in actions:
        fail("'%s' offers no Press action: %s" % (name, actions))
    else:
        keys = action.getKeyBinding(actions.index("Press"))
        if keys != KEYS[name]:
            fail("'%s' reports the keys %r, not %r" % (name, keys, KEYS[name]))
    if found[0].getState().contains(pyatspi.STATE_FOCUSABLE):
        fail("'%s' takes the focus" % name)

editor = find(main, pyatspi.ROLE_TEXT, "Texto")[0]
state = editor.getState()
if not (state.contains(pyatspi.STATE_EDITABLE) and state.contains(pyatspi.STATE_MULTI_LINE)):
    fail("the editor is not an editable multi-line text")

announcements = len(args) == 2 and args[0] == "--text"
if announcements:
    # Opened from the command line as the window came up.
    wait_heard("Arquivo aberto: " + args[1].rsplit("/", 1)[-1])
    with open(args[1], "rb") as f:
        want = f.read().decode("cp1252").replace("\r\n", "\n")
    text = editor.queryText()
    got = wait_for("the editor stayed empty", lambda: text.getText(0, -1))
    if got != want:
        fail("the editor holds %r, not the file's %r" % (got, want))

if failures:
    raise SystemExit(1)

# "Codificar", pressed as a screen reader presses it, shows the password dialog in encode mode.
press(buttons["Codificar"])
dialog = wait_for("no password dialog after pressing Codificar",
                  lambda: [w for w in ardivo if w.name == "Codificar ou decodificar texto" and showing(w)])[0]
if dialog.getRole() != pyatspi.ROLE_DIALOG:
    fail("the password dialog is a %s, not a dialog" % dialog.getRoleName())
field = wait_for("no field named 'Senha para codificar'",
                 lambda: find(dialog, pyatspi.ROLE_PASSWORD_TEXT, "Senha para codificar"))[0]
labels = [n for n in find(dialog, pyatspi.ROLE_LABEL, "Senha:")]
targets = [t for label in labels for r in label.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABEL_FOR
           for t in (r.getTarget(i) for i in range(r.getNTargets()))]
if field not in targets:
    fail("no shown 'Senha:' label is the label for the password field")
if find(dialog, pyatspi.ROLE_PASSWORD_TEXT, "Senha para decodificar"):
    fail("the decode field shows in encode mode")
if announcements:
    # A password typed and Codificar pressed: the text changes in the main window, away from the
    # focus, and the program says so. A password the conversion refuses raises the error box, which
    # is said too.
    encode = find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Codificar")[0]
    field.queryEditableText().setTextContents("1")
    press(encode)
    wait_heard("Texto codificado")
    # Every byte moved up by one: "linha" reads "mjoib".
    got = editor.queryText().getText(0, -1)
    if not got.startswith("mjoib!vn"):
        fail("the editor holds %r after encoding with 1" % got)
    field.queryEditableText().setTextContents("1.5")
    press(encode)
    wait_heard("Erro: '1.5' is not a valid integer value.")
    box = wait_for("no error box", lambda: [w for w in ardivo if showing(w) and w.getRole() in
                                            (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) and w.name == "Ardivo"])[0]
    ok = wait_for("no OK in the error box", lambda: find(box, pyatspi.ROLE_PUSH_BUTTON, "OK"))[0]
    press(ok)
    wait_for("the error box stayed after OK", lambda: not showing(box))

fechar = find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Fechar")
if len(fechar) != 1:
    fail("the dialog has no Fechar button")
else:
    press(fechar[0])
    wait_for("the dialog stayed after Fechar", lambda: not showing(dialog))

if announcements:
    # Back in the editor: the encode undone with Ctrl+Z, a whole-text change, is said; then a typed
    # character the Windows-1252 text cannot hold is refused, and said.
    main_id = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Ardivo$"], check=True,
                             capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowactivate", "--sync", main_id], check=True)
    wait_for("the editor never got the focus", lambda: editor.getState().contains(pyatspi.STATE_FOCUSED))
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+z"], check=True)
    wait_heard("Texto inteiro desfeito")
    if editor.queryText().getText(0, -1) != want:
        fail("the editor does not hold the file's text after undoing the encode")
    subprocess.run(["xdotool", "key", "lstroke"], check=True)
    wait_heard("Caractere recusado: ł")
    if editor.queryText().getText(0, -1) != want:
        fail("the refused character changed the text")

# "Créditos" shows the credits window, with its named memos and Ok.
press(buttons["Créditos"])
credits = wait_for("no credits window after pressing Créditos",
                   lambda: [w for w in ardivo if w.name == "Créditos" and showing(w)])[0]
if credits.getRole() != pyatspi.ROLE_DIALOG:
    fail("the credits window is a %s, not a dialog" % credits.getRoleName())
for memo in ("Sobre o ardivo", "Sobre a varnel"):
    if len(find(credits, pyatspi.ROLE_TEXT, memo)) != 1:
        fail("the credits window has no text named '%s'" % memo)
ok = find(credits, pyatspi.ROLE_PUSH_BUTTON, "Ok")
if len(ok) != 1:
    fail("the credits window has no Ok button")
else:
    press(ok[0])
    wait_for("the credits window stayed after Ok", lambda: not showing(credits))

if failures:
    raise SystemExit(1)
print("accessible tree: all checks passed")

# A local SMTP server for the e-mail tests, and a reader of the messages it receives.
#
#   smtp_server.py serve FOLDER PORT [LOGIN PASSWORD]
#       listens on 127.0.0.1:PORT until its standard input closes, printing "ready" once it
#       listens; each message goes to FOLDER/N.eml, its envelope to FOLDER/N.json. Recipients
#       whose address starts with "rechazado@" are refused; with LOGIN and PASSWORD the server
#       offers AUTH and accepts that account only.
#   smtp_server.py read FILE
#       prints the message as JSON: headers decoded, the text body, each attachment in base64.
import base64
import email
import email.policy
import json
import pathlib
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Handler:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("rechazado@"):
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = self.folder / str(self.count)
        base.with_suffix(".eml").write_bytes(envelope.original_content)
        base.with_suffix(".json").write_text(json.dumps({
            "from": envelope.mail_from,
            "to": envelope.rcpt_tos,
            "authenticated": bool(session.authenticated),
        }))
        return "250 Message accepted"


def serve(folder, port, account):
    def authenticate(server, session, envelope, mechanism, data):
        ok = isinstance(data, LoginPassword) and (data.login, data.password) == account
        return AuthResult(success=ok, handled=False)

    options = {}
    if account:
        options = {"authenticator": authenticate, "auth_require_tls": False}
    controller = Controller(Handler(pathlib.Path(folder)), hostname="127.0.0.1", port=port, **options)
    controller.start()
    print("ready", flush=True)
    sys.stdin.read()
    controller.stop()


def read(path):
    message = email.message_from_bytes(pathlib.Path(path).read_bytes(), policy=email.policy.default)
    body = message.get_body(("plain",))
    print(json.dumps({
        "subject": str(message["subject"]),
        "from": str(message["from"]),
        "to": [str(a) for a in message["to"].addresses],
        "date": str(message["date"]),
        "body": body.get_content().replace("\r\n", "\n") if body else "",
        "attachments": [{
            "filename": part.get_filename(),
            "content_type": part.get_content_type(),
            "charset": part.get_content_charset(),
            "data": base64.b64encode(part.get_payload(decode=True)).decode("ascii"),
        } for part in message.iter_attachments()],
    }))


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        account = (sys.argv[4].encode(), sys.argv[5].encode()) if len(sys.argv) > 5 else None
        serve(sys.argv[2], int(sys.argv[3]), account)
    else:
        read(sys.argv[2])

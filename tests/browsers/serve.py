"""The pages and the AI service of the real-browser test, on one local port.

GET /lecture, /video, /edu and /notes give small pages whose titles name them; /long has a title
of 300 characters. POST to the chat completions path answers with the verdict in the file named by the
first argument ("true" or "false"; "error": a 503), and appends a line to the log file (second
argument) per request. Prints its port, and
stops by itself after the given number of seconds (third argument, default 300).
"""
import http.server
import json
import sys
import threading

answer_path, log_path = sys.argv[1], sys.argv[2]
lifetime = float(sys.argv[3]) if len(sys.argv) > 3 else 300.0

PAGES = {
    "/lecture": ("Organic chemistry lecture", "Lecture 3: alkenes and their reactions."),
    "/video": ("Funny cat videos", "Cats, all day long."),
    "/edu": ("Fractions explained", "A fraction is a part of a whole."),
    "/notes": ("Study notes", "Notes, in parts."),
    "/long": ("Reaction mechanisms " + "explained step by step " * 12 + "end", "A long title."),
}



class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        page = PAGES.get(self.path.split("?")[0].split("#")[0])
        if not page:
            self.send_error(404)
            return
        body = ("<!doctype html><html><head><title>%s</title></head><body><h1>%s</h1><p>%s</p></body></html>"
                % (page[0], page[0], page[1])).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.rfile.read(length)
        with open(answer_path) as f:
            said = f.read().strip()
        verdict = said == "true"
        with open(log_path, "a") as log:
            log.write("POST %s %s\n" % (self.path, said if said == "error" else "true" if verdict else "false"))
        if said == "error":
            self.send_error(503, "down for a moment")
            return
        content = json.dumps({"is_schoolwork": verdict, "reason": "test"})
        body = json.dumps({"choices": [{"message": {"role": "assistant", "content": content}}]}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
threading.Timer(lifetime, server.shutdown).start()
server.serve_forever()

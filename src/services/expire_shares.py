# SPDX-License-Identifier: MIT
# Deletes the Velmo shares whose time is up, run by Velmo's workflow on GitHub's runners while Velmo
# itself may be closed: the assets of the "velmo-shares" release whose label reads
# "expires=TIME", and the committed files that the manifest .velmo/expiry.json lists with a time
# that has passed, after which the manifest is written again without them. Nothing else is touched.
# Python's standard library only, so nothing is downloaded on the runner. It reads what Actions
# sets: GITHUB_API_URL, GITHUB_REPOSITORY and GITHUB_TOKEN.
import base64
import json
import os
import re
import sys
import time
import urllib.error
import urllib.parse
import urllib.request
from datetime import datetime, timezone

RELEASE_TAG = "velmo-shares"
MANIFEST = ".velmo/expiry.json"
MANIFEST_VERSION = 1
LABEL_PREFIX = "expires="
TIME_FORMAT = "%Y-%m-%dT%H:%M:%SZ"
# A share Velmo commits: a folder of 15 random letters and digits holding one archive.
SHARE_PATH = re.compile(r"[A-Za-z0-9]{15}/[^/]+\.zip")
# How often a request is tried when GitHub is busy or unreachable, and the longest wait between
# two tries: a longer one is left to the next run, an hour later.
ATTEMPTS = 4
LONGEST_WAIT = 60
TIMEOUT = 30


class GitHubError(Exception):
    pass


def log(text):
    print(text, flush=True)


def parse_time(text):
    try:
        return datetime.strptime(text, TIME_FORMAT).replace(tzinfo=timezone.utc)
    except (TypeError, ValueError):
        return None


def commit_date(now):
    # As Velmo dates its commits: day, month, year and the 12-hour clock.
    return now.strftime("%d-%m-%Y %I:%M:%S")


class SameOriginRedirects(urllib.request.HTTPRedirectHandler):
    """Follows a redirect only on the API's own origin, so the token never leaves GitHub."""

    def __init__(self, origin):
        super().__init__()
        self.origin = origin

    def redirect_request(self, req, fp, code, msg, headers, newurl):
        if origin_of(newurl) != self.origin:
            return None
        return super().redirect_request(req, fp, code, msg, headers, newurl)


def origin_of(url):
    parts = urllib.parse.urlsplit(url)
    return (parts.scheme, parts.netloc.lower())


class GitHub:
    def __init__(self, api_url, repository, token):
        self.api_url = api_url.rstrip("/")
        self.repository = repository
        self.token = token
        self.origin = origin_of(self.api_url)
        self.opener = urllib.request.build_opener(SameOriginRedirects(self.origin))

    def url(self, path):
        return path if "://" in path else self.api_url + path

    def repo_path(self, *segments):
        quoted = "/".join(urllib.parse.quote(segment, safe="") for segment in segments)
        return "/repos/" + self.repository + "/" + quoted

    def request(self, method, path, body=None):
        """The status, headers and body of GitHub's answer; a busy or unreachable GitHub is asked
        again a few times first."""
        data = None if body is None else json.dumps(body).encode("utf-8")
        url = self.url(path)
        for attempt in range(1, ATTEMPTS + 1):
            request = urllib.request.Request(url, data=data, method=method)
            request.add_header("Authorization", "Bearer " + self.token)
            request.add_header("Accept", "application/vnd.github+json")
            request.add_header("X-GitHub-Api-Version", "2022-11-28")
            request.add_header("User-Agent", "velmo-expire")
            if data is not None:
                request.add_header("Content-Type", "application/json")
            try:
                with self.opener.open(request, timeout=TIMEOUT) as answer:
                    return answer.status, answer.headers, answer.read()
            except urllib.error.HTTPError as answer:
                status, headers, payload = answer.code, answer.headers, answer.read()
                wait = wait_before_asking_again(status, headers, attempt)
                if wait is None or attempt == ATTEMPTS:
                    return status, headers, payload
                reason = "GitHub answered %d" % status
            except (urllib.error.URLError, OSError) as failure:
                if attempt == ATTEMPTS:
                    raise GitHubError("GitHub could not be reached: %s" % failure)
                wait = 2 ** (attempt - 1)
                reason = "GitHub could not be reached (%s)" % failure
            log("%s to %s %s; asking again in %d s." % (reason, method, path_of(url), wait))
            time.sleep(wait)
        raise GitHubError("unreachable")

    def pages(self, path):
        """Every item of a list GitHub gives in pages, following its Link header."""
        url = self.url(path + ("&" if "?" in path else "?") + "per_page=100")
        while url:
            status, headers, payload = self.request("GET", url)
            if status != 200:
                raise GitHubError(describe(status, payload, "GET " + path_of(url)))
            for item in json.loads(payload):
                yield item
            url = next_page(headers.get("Link", ""))
            if url and origin_of(url) != self.origin:
                raise GitHubError("GitHub named a next page on another host: %s" % url)


def wait_before_asking_again(status, headers, attempt):
    """Seconds to wait before the same request is sent again, or None when it should not be."""
    remaining = (headers.get("X-RateLimit-Remaining") or "").strip()
    retry_after = (headers.get("Retry-After") or "").strip()
    if status == 429 or (status == 403 and (remaining == "0" or retry_after)):
        if retry_after.isdigit():
            wait = int(retry_after)
        else:
            reset = (headers.get("X-RateLimit-Reset") or "").strip()
            wait = int(reset) - int(time.time()) + 1 if reset.isdigit() else LONGEST_WAIT + 1
        if wait > LONGEST_WAIT:
            raise GitHubError("GitHub's rate limit: the next run goes on from here.")
        return max(wait, 1)
    if status in (500, 502, 503, 504):
        return 2 ** (attempt - 1)
    return None


def next_page(link):
    for part in link.split(","):
        match = re.match(r'\s*<([^>]+)>\s*;\s*rel="next"', part)
        if match:
            return match.group(1)
    return None


def path_of(url):
    parts = urllib.parse.urlsplit(url)
    return parts.path + ("?" + parts.query if parts.query else "")


def describe(status, payload, what):
    try:
        message = json.loads(payload).get("message", "")
    except (ValueError, AttributeError):
        message = ""
    return "%s: GitHub answered %d%s" % (what, status, ": " + message if message else "")


def expire_assets(github, now):
    """Deletes the release's assets whose label says their time is up; (deleted, failures)."""
    status, _, payload = github.request("GET", github.repo_path("releases", "tags", RELEASE_TAG))
    if status == 404:
        log("No %s release: no release asset to look at." % RELEASE_TAG)
        return 0, 0
    if status != 200:
        raise GitHubError(describe(status, payload, "the %s release" % RELEASE_TAG))
    release_id = json.loads(payload)["id"]
    deleted = failures = 0
    for asset in list(github.pages(github.repo_path("releases", str(release_id), "assets"))):
        label = asset.get("label") or ""
        if not label.startswith(LABEL_PREFIX):
            continue
        expires = parse_time(label[len(LABEL_PREFIX):])
        if expires is None:
            log("Left alone: release asset %s, whose label %r names no time." % (asset["name"], label))
            continue
        if expires > now:
            continue
        status, _, payload = github.request("DELETE", github.repo_path("releases", "assets", str(asset["id"])))
        if status == 204:
            deleted += 1
            log("Deleted release asset %s (expired %s)." % (asset["name"], label[len(LABEL_PREFIX):]))
        elif status == 404:
            log("Already gone: release asset %s." % asset["name"])
        else:
            failures += 1
            log("::error::" + describe(status, payload, "deleting release asset %s" % asset["name"]))
    return deleted, failures


def read_manifest(github):
    """The manifest's entries and its blob sha, or (None, None) when there is none."""
    status, _, payload = github.request("GET", github.repo_path("contents", *MANIFEST.split("/")))
    if status == 404:
        return None, None
    if status != 200:
        raise GitHubError(describe(status, payload, "reading " + MANIFEST))
    file = json.loads(payload)
    manifest = json.loads(base64.b64decode(file["content"]).decode("utf-8"))
    if manifest.get("version") != MANIFEST_VERSION:
        raise GitHubError("%s is of version %r, which this workflow does not know: Velmo writes a newer "
                          "workflow when it writes a newer manifest." % (MANIFEST, manifest.get("version")))
    return [entry for entry in manifest.get("files", []) if isinstance(entry, dict)], file["sha"]


def delete_file(github, path, now):
    """'deleted', 'gone' or the words of GitHub's refusal."""
    name = path.rsplit("/", 1)[-1]
    for _ in range(2):
        status, _, payload = github.request("GET", github.repo_path("contents", *path.split("/")))
        if status == 404:
            return "gone"
        if status != 200:
            return describe(status, payload, "reading " + path)
        found = json.loads(payload)
        if not isinstance(found, dict) or found.get("type") != "file":
            return "%s is not a file" % path
        message = "\U0001F5D1\uFE0F -> '%s' | %s" % (name, commit_date(now))
        status, _, payload = github.request("DELETE", github.repo_path("contents", *path.split("/")),
                                            {"message": message, "sha": found["sha"]})
        if status == 200:
            return "deleted"
        if status == 404:
            return "gone"
        # 409: the file changed between the read and the delete; read it again.
        if status != 409:
            break
    return describe(status, payload, "deleting " + path)


def write_manifest(github, taken_off, now):
    """Writes the manifest without the paths in `taken_off`, reading it again when someone else (a
    share from Velmo) wrote it meanwhile."""
    for _ in range(3):
        entries, sha = read_manifest(github)
        if entries is None:
            return
        kept = sorted((e for e in entries if e.get("path") not in taken_off), key=lambda e: e.get("path", ""))
        if len(kept) == len(entries):
            return
        text = json.dumps({"version": MANIFEST_VERSION, "files": kept}, ensure_ascii=False,
                          separators=(",", ":")) + "\n"
        message = ("\u23F3 -> 'expiry.json' | %s\n\nThe shares that expired are deleted: they are "
                   "taken off the list of committed shares that expire." % commit_date(now))
        status, _, payload = github.request("PUT", github.repo_path("contents", *MANIFEST.split("/")), {
            "message": message,
            "content": base64.b64encode(text.encode("utf-8")).decode("ascii"),
            "sha": sha,
        })
        if status in (200, 201):
            log("%s now lists %d committed shares." % (MANIFEST, len(kept)))
            return
        if status not in (409, 422):
            raise GitHubError(describe(status, payload, "writing " + MANIFEST))
    raise GitHubError("%s kept changing while it was written: the next run tries again." % MANIFEST)


def expire_files(github, now):
    """Deletes the committed shares the manifest lists as expired; (deleted, failures)."""
    entries, _ = read_manifest(github)
    if entries is None:
        log("No %s: no committed share to look at." % MANIFEST)
        return 0, 0
    deleted = failures = 0
    taken_off = set()
    for entry in sorted(entries, key=lambda e: str(e.get("path", ""))):
        path = entry.get("path")
        expires = parse_time(entry.get("expiresAt"))
        if not isinstance(path, str) or not SHARE_PATH.fullmatch(path):
            log("Left alone: %r in %s is not a share Velmo commits." % (path, MANIFEST))
            continue
        if expires is None:
            log("Left alone: %s, whose time %r cannot be read." % (path, entry.get("expiresAt")))
            continue
        if expires > now:
            continue
        outcome = delete_file(github, path, now)
        if outcome == "deleted":
            deleted += 1
            taken_off.add(path)
            log("Deleted %s (expired %s)." % (path, entry["expiresAt"]))
        elif outcome == "gone":
            taken_off.add(path)
            log("Already gone: %s." % path)
        else:
            failures += 1
            log("::error::" + outcome)
    if taken_off:
        write_manifest(github, taken_off, now)
    return deleted, failures


def main():
    missing = [name for name in ("GITHUB_API_URL", "GITHUB_REPOSITORY", "GITHUB_TOKEN") if not os.environ.get(name)]
    if missing:
        log("::error::%s not set: this runs in GitHub Actions, which sets them." % ", ".join(missing))
        return 2
    github = GitHub(os.environ["GITHUB_API_URL"], os.environ["GITHUB_REPOSITORY"], os.environ["GITHUB_TOKEN"])
    now = datetime.now(timezone.utc).replace(microsecond=0)
    log("Deleting the shares of %s that expired by %s." % (github.repository, now.strftime(TIME_FORMAT)))
    totals = [0, 0, 0]
    for kind, expire in ((1, expire_assets), (0, expire_files)):
        try:
            deleted, failures = expire(github, now)
        except (GitHubError, ValueError, KeyError, TypeError, AttributeError) as failure:
            log("::error::%s" % failure)
            deleted, failures = 0, 1
        totals[kind] += deleted
        totals[2] += failures
    log("Deleted %d committed shares and %d release assets; %d could not be deleted."
        % (totals[0], totals[1], totals[2]))
    return 1 if totals[2] else 0


if __name__ == "__main__":
    sys.exit(main())

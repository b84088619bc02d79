// SPDX-License-Identifier: MIT
// The recipient's page: the link's fragment names the release asset and carries the key. The key
// stays in this page: the fragment leaves the address bar at once, the asset is fetched from
// GitHub's API with nothing but an Accept header, and the file is opened here, segment by segment.
import { DamagedError, Opener, associatedData, keyFromText } from './sealed-format.js';
import { BlobSink, SealedDownload } from './sealed-save.js';

// Without a way to write to disk, the file is collected in memory first: past this it is too much
// to ask of a browser tab.
const BLOB_LIMIT = 500 * 1024 * 1024;

const page = document.getElementById('sealed-page');
const element = (id) => document.getElementById(id);

const WORDS = {
  incomplete:
    'This link is not complete: the part after the # is missing or cut short. Ask the person who sent it for the whole link.',
  expired: 'This link has expired: the file it shared has been deleted.',
  damaged:
    'This file cannot be opened: it was changed or damaged after it was shared, or the link is not the whole link. Nothing was saved.',
  offline: 'The file could not be downloaded. Check your connection, then open the link again.',
};

function sizeWords(bytes) {
  if (bytes < 1024) return `${bytes} bytes`;
  const units = ['KB', 'MB', 'GB'];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value.toFixed(value < 10 ? 1 : 0)} ${units[unit]}`;
}

function show(state, status, note) {
  page.dataset.state = state;
  element('status').textContent = status;
  if (note !== undefined) element('note').textContent = note;
  if (state !== 'ready') element('save').hidden = true;
  if (state !== 'saving') element('progress').hidden = true;
}

function showFailure(error) {
  if (error instanceof DamagedError) show('damaged', WORDS.damaged, '');
  else if (error instanceof TypeError) show('failed', WORDS.offline, '');
  else show('failed', `The file could not be saved: ${error.message}`, '');
}

// The fragment: "#ASSETID.KEY".
function readFragment() {
  const fragment = location.hash.slice(1);
  history.replaceState(null, '', location.pathname + location.search);
  const match = /^([1-9][0-9]{0,15})\.([A-Za-z0-9_-]+)$/.exec(fragment);
  const key = match && keyFromText(match[2]);
  return key ? { assetId: match[1], key } : null;
}

async function fetchAsset(assetId) {
  const { api, owner, repo } = document.documentElement.dataset;
  const address = `${api}/repos/${encodeURIComponent(owner)}/${encodeURIComponent(repo)}/releases/assets/${assetId}`;
  // Only Accept, a header any page may send: no preflight, no cookie, no referrer. GitHub answers
  // with the bytes or with a redirect to where they are stored; fetch follows it.
  return fetch(address, {
    headers: { Accept: 'application/octet-stream' },
    credentials: 'omit',
    referrerPolicy: 'no-referrer',
    cache: 'no-store',
  });
}

async function saveWithPicker(download, manifest, progress) {
  let handle;
  try {
    handle = await window.showSaveFilePicker({ suggestedName: manifest.name });
  } catch (error) {
    if (error.name === 'AbortError') return false;
    throw error;
  }
  await download.saveTo(await handle.createWritable(), progress);
  return true;
}

async function saveAsBlob(download, manifest, progress) {
  const sink = new BlobSink(manifest.type || 'application/octet-stream');
  await download.saveTo(sink, progress);
  const address = URL.createObjectURL(sink.blob);
  const link = document.createElement('a');
  link.href = address;
  link.download = manifest.name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(address), 60000);
  return true;
}

async function main() {
  const link = readFragment();
  if (!link) {
    show('incomplete', WORDS.incomplete, '');
    return;
  }
  const { owner, repo } = document.documentElement.dataset;
  let download;
  let manifest;
  try {
    const response = await fetchAsset(link.assetId);
    if (response.status === 404 || response.status === 410) {
      show('expired', WORDS.expired, '');
      return;
    }
    if (!response.ok || !response.body) {
      show('failed', `GitHub did not hand out the file (status ${response.status}). Try again later.`, '');
      return;
    }
    download = new SealedDownload(response.body.getReader(), new Opener(link.key, associatedData(owner, repo)));
    manifest = await download.manifest();
  } catch (error) {
    showFailure(error);
    return;
  }
  if (manifest.expiry !== null && Date.parse(manifest.expiry) <= Date.now()) {
    show('expired', WORDS.expired, '');
    return;
  }

  element('name').textContent = manifest.name;
  element('size').textContent = sizeWords(manifest.size);
  element('file').hidden = false;
  const picker = typeof window.showSaveFilePicker === 'function';
  if (!picker && manifest.size > BLOB_LIMIT) {
    show(
      'too-large',
      `This browser can save files of up to ${sizeWords(BLOB_LIMIT)} from a page, and this one is larger. Open the link in a browser that saves straight to disk, such as Chrome or Edge on a computer.`,
      '',
    );
    return;
  }
  show('ready', 'Ready to save.', 'Nothing is saved until you choose Save. The file is opened here, in your browser.');
  const button = element('save');
  button.hidden = false;
  button.addEventListener('click', async () => {
    button.disabled = true;
    const bar = element('progress');
    const progress = (written, total) => {
      bar.value = total ? written / total : 1;
      element('status').textContent = `Saving… ${Math.floor((total ? written / total : 1) * 100)} %`;
    };
    try {
      show('saving', 'Saving… 0 %', '');
      bar.hidden = false;
      const saved = picker ? await saveWithPicker(download, manifest, progress) : await saveAsBlob(download, manifest, progress);
      if (!saved) {
        button.disabled = false;
        show('ready', 'Ready to save.', 'Nothing is saved until you choose Save.');
        button.hidden = false;
        return;
      }
      show('saved', 'Saved.', picker ? '' : 'Find it among your downloads.');
    } catch (error) {
      showFailure(error);
    }
  });
}

main();

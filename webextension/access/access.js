// The page the extension opens once where it lacks access to the sites:
// one button that asks the browser for all of them (lib/access.js).

import { showAccessNotice } from '../lib/access.js';

const api = globalThis.browser ?? globalThis.chrome;
const $ = (id) => document.getElementById(id);

showAccessNotice({
  permissions: api.permissions, notice: $('access'), text: $('access-text'), button: $('access-allow'), always: true,
}).finally(() => {
  document.body.dataset.ready = 'true';
  if (!$('access-allow').hidden) $('access-allow').focus();
});

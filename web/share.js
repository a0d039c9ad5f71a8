// A run shared as a link (web/link.js): the address put on the clipboard and shown in a field
// of its own, selected, for a browser that refuses the clipboard.
'use strict';

const TalmorixShare = (() => {
  const $ = (id) => document.getElementById(id);

  // Shows the link of `bytes` (a recording) under `title`; the result of the copy is said in
  // the panel. Resolves to the address.
  async function copyLink(bytes, title) {
    const address = await TalmorixLink.address('run', bytes);
    $('share-title').textContent = title;
    const field = $('share-link');
    field.value = address;
    $('share-result').textContent = `The link is ${address.length} characters long.`;
    $('share').hidden = false;
    field.focus();
    field.select();
    try {
      if (!navigator.clipboard) throw new Error('this page has no clipboard');
      await navigator.clipboard.writeText(address);
      $('share-result').textContent = `The link is on the clipboard (${address.length} characters).`;
    } catch (error) {
      $('share-result').textContent = `The clipboard was refused (${error.message}): copy the link from the field.`;
    }
    return address;
  }

  // The page's scripts run after its elements are there.
  $('share-close').addEventListener('click', () => { $('share').hidden = true; });

  return { copyLink };
})();

// Asks for the table and its menu while the page's own scripts are still on their way; the page takes
// this answer instead of asking again.
(function () {
  var code = /\/t\/([^/?#]+)\/?$/.exec(location.pathname);
  var config = window.__DANTRO_CONFIG__ || {};
  if (!code || !window.fetch) return;
  window.__DINER_TABLE__ = fetch((config.url || location.origin) + "/db/v1/rpc/diner_get_table", {
    method: "POST",
    headers: { apikey: config.anonKey || "", "content-type": "application/json" },
    body: JSON.stringify({ p_token: decodeURIComponent(code[1]) }),
  });
})();

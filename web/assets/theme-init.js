// Sets data-theme on the root element before the first paint, so a dark start never flashes light.
// Loaded as an ordinary blocking script ahead of the stylesheet; it must stay tiny and synchronous.
(function () {
  var root = document.documentElement;
  try {
    var saved = window.localStorage.getItem('pos-theme');
    var theme = saved === 'light' || saved === 'dark' ? saved
      : window.matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
    root.setAttribute('data-theme', theme);
  } catch (e) {
    root.setAttribute('data-theme', 'light');
  }
})();

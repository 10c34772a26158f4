// The few page calls of the slider and menu writers, in plain browser script: a horizontal slider
// (a range input inside the slider's box) and a pop-up menu of items (a list of buttons shown by
// its toggle button). Only what the pages call is here.
var YAHOO = YAHOO || {};
YAHOO.util = YAHOO.util || {};
YAHOO.widget = YAHOO.widget || {};

YAHOO.util.Dom = {
  get: function (id) { return typeof id === "string" ? document.getElementById(id) : id; }
};

YAHOO.util.Event = {
  onDOMReady: function (fn) {
    if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", fn);
    else setTimeout(fn, 0);
  },
  addListener: function (id, type, fn, obj, scope) {
    var el = YAHOO.util.Dom.get(id);
    if (!el) return false;
    el.addEventListener(type, function (e) { fn.call(scope || el, e, obj); });
    return true;
  }
};

// A slider of whole values min..max: the box keeps its id and title; the value is the range
// input's, and "change" subscribers get it when the user lets go.
YAHOO.widget.Slider = {
  getHorizSlider: function (bgId, thumbId, min, max, tick) {
    var bg = YAHOO.util.Dom.get(bgId);
    var input = document.createElement("input");
    input.type = "range";
    input.min = min;
    input.max = max;
    input.step = tick || 1;
    input.className = "yui-lite-slider";
    var thumb = YAHOO.util.Dom.get(thumbId);
    if (thumb && thumb.parentNode) thumb.parentNode.removeChild(thumb);
    if (bg) bg.appendChild(input);
    var listeners = [];
    var slider = {
      animate: false,
      keyIncrement: 1,
      input: input,
      getValue: function () { return Number(input.value); },
      setValue: function (v, silent) {
        input.value = v;
        if (!silent) for (var i = 0; i < listeners.length; ++i) listeners[i](Number(input.value));
      },
      subscribe: function (type, fn) { if (type === "change") listeners.push(fn); }
    };
    input.addEventListener("change", function () {
      for (var i = 0; i < listeners.length; ++i) listeners[i](Number(input.value));
    });
    return slider;
  }
};

// A menu of items (each a text, or an object with text and value; a missing value is the item's
// place): rendered hidden into its container, shown by show(), hidden again after a choice.
YAHOO.widget.Menu = function (id, config) {
  this.id = id;
  this.config = config || {};
  this.items = [];
  this.listeners = [];
  this.element = null;
};
YAHOO.widget.Menu.prototype.addItems = function (items) {
  for (var i = 0; i < (items || []).length; ++i) {
    var it = items[i];
    if (it === null || it === undefined) continue;
    var text = typeof it === "object" ? (it.text !== undefined ? it.text : it.key_s) : it;
    var value = typeof it === "object" && it.value !== undefined ? it.value : this.items.length;
    this.items.push({ text: String(text), value: value });
  }
};
YAHOO.widget.Menu.prototype.subscribe = function (type, fn) { if (type === "click") this.listeners.push(fn); };
YAHOO.widget.Menu.prototype.render = function (containerId) {
  var container = YAHOO.util.Dom.get(containerId);
  var list = document.createElement("div");
  list.id = this.id;
  list.className = "yui-lite-menu";
  list.style.display = "none";
  var menu = this;
  for (var i = 0; i < this.items.length; ++i) {
    (function (item) {
      var b = document.createElement("button");
      b.type = "button";
      b.textContent = item.text;
      b.setAttribute("data-value", item.value);
      b.addEventListener("click", function () {
        for (var k = 0; k < menu.listeners.length; ++k) menu.listeners[k]("click", [null, item]);
        menu.hide();
      });
      list.appendChild(b);
    })(this.items[i]);
  }
  if (container) container.appendChild(list);
  this.element = list;
};
YAHOO.widget.Menu.prototype.show = function () { if (this.element) this.element.style.display = "block"; };
YAHOO.widget.Menu.prototype.hide = function () { if (this.element) this.element.style.display = "none"; };

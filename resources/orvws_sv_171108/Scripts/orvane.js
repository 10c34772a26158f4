// The pages' own scripts: commands, cue lists and the polling of layer values.
function orvaneCommand(text, done) {
  var r = new XMLHttpRequest();
  r.open("GET", "/commands/" + text, true);
  r.onreadystatechange = function () {
    if (r.readyState == 4 && done) done(r.status, r.responseText);
  };
  r.send(null);
}

// A cue number arrives already encoded for a URL.
function runCue(encodedNumber) {
  orvaneCommand("?FindPlayShowCue=" + encodedNumber, null);
}

function GotoNextCue() {
  orvaneCommand("?GotoNextCue=1", null);
}

function changeCueList(select) {
  var number = select.options[select.selectedIndex].value;
  orvaneCommand("?OpenCueList=" + encodeURIComponent(number), function () {
    window.location.reload();
  });
}

function showCurrentCue() {
  var element = document.getElementById("cuenumber");
  if (!element) return;
  orvaneCommand("?GetCurrentCueNumber", function (status, text) {
    if (status == 200) element.textContent = "Current cue: " + text;
  });
}

// One layer's table, refreshed in place.
function orvaneRefreshLayer(n) {
  var element = document.getElementById("Layer" + n);
  if (!element) return;
  orvaneCommand("?GetCurrentLayer=" + n, function (status, text) {
    if (status == 200) element.innerHTML = text;
  });
}

function orvaneStartLayerPolling() {
  if (typeof G_orvaneMaxLayers == "undefined") return;
  setInterval(function () {
    for (var n = 1; n <= G_orvaneMaxLayers; n++) orvaneRefreshLayer(n);
  }, (typeof G_orvanePollMs == "undefined") ? 1000 : G_orvanePollMs);
}

// The device panels' controls send device, unit, command, value and 0 to the command set.
function orvaneDeviceCommand(device, unit, command, value, divId) {
  orvaneCommand("?ControlPanel=" + device + "," + unit + "," + command + "," + value + ",0", function (status, text) {
    if (divId) {
      var element = document.getElementById(divId);
      if (element && status == 200) element.innerHTML = text;
    }
  });
}

// The controls the device panels write: each sends device, unit, command, value and 0.
function doCommandButtonAjax(command, extra) {
  orvaneCommand("?ControlPanel=" + command, null);
  return false;
}

function doCommandButtonAjaxWithUpdateDIV(command, extra, divId) {
  orvaneCommand("?ControlPanel=" + command, function () {
    var element = document.getElementById(divId);
    if (!element) return;
    // The panel is written again once the machine has taken the press.
    setTimeout(function () {
      orvaneCommand("?updateDiv=" + divId, function (status, text) {
        if (status == 200) element.innerHTML = text;
      });
    }, 150);
  });
  return false;
}

function doCommandMenuButtonAjax(select, deviceUnitCommand) {
  var value = select.options[select.selectedIndex].value.split(",")[0];
  orvaneCommand("?ControlPanel=" + deviceUnitCommand + "," + value + ",0", null);
  return false;
}

function setupMenus(select, name, cssClass) {
  return true;
}

// How far ahead a write goes: when the visitor will switch the camera on, chosen before the buttons
// and remembered on this device, as the language is. The camera takes the time in tag.txt when it
// powers up, so a line written that far ahead has it start on the right second.
import { recall, remember } from "./memory.js";
import { duration, fill } from "./texts.js";

const leadMemory = "zorv switch-on lead";
const choice = document.getElementById("lead");
const leadsInSeconds = [0, 30, 60, 120, 300];

// Offers the leads, named in the language shown, the one chosen on this device before selected.
export function offerLeads() {
  for (const lead of leadsInSeconds) {
    choice.append(new Option("", String(lead)));
  }
  choice.value = recall(leadMemory) ?? "0";
  if (choice.value === "") {
    choice.value = "0";
  }
  choice.addEventListener("change", () => remember(leadMemory, choice.value));
  showLeads();
}

export function showLeads() {
  for (const option of choice.options) {
    const lead = Number(option.value);
    if (lead === 0) {
      fill(option, "switchOnRightAway");
    } else {
      fill(option, "switchOnIn", { duration: duration(lead * 1000) });
    }
  }
}

// The lead chosen, in milliseconds.
export function chosenLead() {
  return Number(choice.value) * 1000;
}

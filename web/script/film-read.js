// On the served site, a film of the clock to film read on this device: chosen, or dropped onto its
// section, it is read by the film reader, served beside the page (film-reader.js), which says in
// the section how far behind the camera is, and adds it to the camera's delay when asked.
import { addToCameraDelay, cameraDelay } from "./camera-delay.js";
import { handFilesTo } from "./served-section.js";
import { lineOf } from "./tag-file.js";
import { countOf, duration, fill, leftToRight, paragraph } from "./texts.js";

const section = document.getElementById("film-read");
const advice = document.getElementById("film-advice");

let showAgain;

export function offerFilmReading(tagFileAt) {
  const page = { section, addToCameraDelay, cameraDelay, countOf, duration, fill, leftToRight };
  page.paragraph = paragraph;
  page.lineAt = (moment) => lineOf(tagFileAt(moment));
  showAgain = handFilesTo(section, "./film-reader.js", page);
  section.hidden = false;
  showFilmReading();
}

// The clock's advice says where its film is read.
export function showFilmReading() {
  if (!section.hidden) {
    fill(section.querySelector("label"), "filmRead");
    fill(section.querySelector("p"), "filmReadHow");
    fill(advice, "filmAdviceServed");
    showAgain();
  }
}

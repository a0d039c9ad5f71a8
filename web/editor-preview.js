// The race's view at the marked row, drawn by the module from the course as it is now. An
// edit draws it at once; a scroll or the camera's move asks for a picture at the browser's
// next frame, drawn once however many asked.
'use strict';

const CoursePreview = (() => {
  class Preview {
    constructor({ canvas, rowOutput, module, course }) {
      this.context = canvas.getContext('2d');
      this.rowOutput = rowOutput;
      this.module = module;
      this.course = course;
      this.row = 0;
      this.cameraX = 320;
      this.pending = false;
      this.drawn = 0;  // pictures drawn, for the page's tests
    }

    at(row) {
      this.row = row;
      this.ask();
    }

    // After an edit: now, so that the picture follows the hand.
    now(row) {
      this.row = row;
      this.draw();
    }

    camera(x) {
      this.cameraX = x;
      this.ask();
    }

    ask() {
      if (this.pending) return;
      this.pending = true;
      requestAnimationFrame(() => {
        this.pending = false;
        this.draw();
      });
    }

    draw() {
      this.context.putImageData(this.module.view(this.course.rows, this.row, this.cameraX), 0, 0);
      this.rowOutput.value = String(this.row);
      this.drawn += 1;
    }
  }

  return { Preview };
})();

// The checker's findings beside the grid: what talmorix-pack check-map says of the course as
// it is now (the same code, in the module), each one a line that takes the grid to its row.
// A file or a link opened keeps, beside them, what the checker said of it as it came, since
// the editor holds only what the game would have read of it.
'use strict';

const CourseFindings = (() => {
  function fill(list, findings, jump, emptyText) {
    list.replaceChildren();
    for (const finding of findings) {
      const item = document.createElement('li');
      item.textContent = finding.text;
      item.dataset.row = String(finding.row);
      item.addEventListener('click', () => jump(finding));
      list.append(item);
    }
    if (findings.length === 0 && emptyText) {
      const item = document.createElement('li');
      item.className = 'none';
      item.textContent = emptyText;
      list.append(item);
    }
  }

  class Findings {
    constructor({ list, count, openedBox, openedList, module, jump }) {
      Object.assign(this, { list, count, openedBox, openedList, module, jump });
      this.name = 'COURSE.MAP';
      this.current = [];
    }

    // The findings of the course's bytes now; returns them.
    update(bytes) {
      this.current = this.module.check(bytes, this.name);
      fill(this.list, this.current, this.jump, 'The checker finds nothing: the game reads this course as it is, and a skier can get through.');
      this.count.textContent = this.current.length ? `(${this.current.length})` : '';
      return this.current;
    }

    opened(bytes, name) {
      this.name = name;
      const findings = this.module.check(bytes, name);
      fill(this.openedList, findings, this.jump, '');
      this.openedBox.hidden = findings.length === 0;
      this.openedBox.open = findings.length > 0;
      return findings;
    }
  }

  return { Findings };
})();

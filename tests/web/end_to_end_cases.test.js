// End-to-end cases of tests/end_to_end run through the page: each case's working folder, laid
// out by the native tests' own fixture, is given to the page as an operator gives it (the
// command file in the editor, the store images and the other files chosen, the keyboard's lines
// typed), and what the page shows is compared with the case's hand-written expectations: the
// console (clock digits masked), the exit status, standard error and the files the run leaves.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  browserStart, caseLayOut, clockMasked, commandsSet, folderDownload, lineType, pageOpen,
  root, runEnd, runStart, screenshot, storeImages, storeImagesUpload,
} from './page_support.js';

// Chosen to cover the command set, the keyboard, the reader, the punch, the library feed, the
// processor's own operations, the store images and the errors that end a batch run.
const cases = [
  // The command set
  'cmd_demo', 'cmd_amend_examples', 'cmd_octal_word', 'cmd_lower_case_words',
  'cmd_comment_over_lines', 'cmd_copy_text', 'cmd_last_line_without_line_feed', 'cmd_dump102',
  'cmd_trace_and_troff', 'cmd_break_and_broff', 'cmd_entry_point_then_go', 'cmd_clear_two_modules',
  'cmd_interactive_prompts', 'cmd_inter_unknown_command', 'quit_alone', 'empty_command_file',
  // The keyboard
  'cmd_keyb_inter', 'cmd_ein_at_keyboard', 'cmd_keyboard_ends', 'cmd_keyb_keeps_batch_mode',
  // Errors that end a batch run
  'cmd_batch_unknown_command', 'cmd_batch_bad_parameter', 'cmd_batch_bad_address',
  'cmd_batch_no_continuation', 'cmd_amend_bad_function', 'io_typed_data_while_no_read_waits',
  // The reader and typed reader data
  'io_load_boots_a_tape', 'io_waiting_read_resumes', 'io_tape_comes_before_typed_data',
  'io_typed_characters_get_even_parity', 'io_ipraw_reloads_or_empties_the_reader',
  'io_accumulator_bit_zero_drops_bit_seven',
  // The punch and the teleprinter
  'io_punch_kept_on_batch_error', 'io_punch_replaces_an_existing_file',
  'io_ctape_without_name_closes_the_punch', 'io_binary_and_sink_modes_punch_nothing',
  'io_held_files_are_not_opened_again', 'io_legible_pictures', 'io_binary_output_lines',
  'io_teleprinter_parity_error_ends_batch_run', 'io_punch_kept_on_emergency_stop',
  // The library feed
  'lib_feed_after_adlib', 'lib_stops_at_1727', 'lib_jump_18_restarts_at_8', 'lib_adlib_with_adrlb',
  'lib_adlib_under_keyb', 'lib_library_ends_early', 'lib_library_missing',
  // The processor
  'cpu_four_level_switches', 'cpu_time_stamp', 'cpu_breakpoint_then_go',
  'cpu_trace_above_second_module', 'cpu_load_restores_initial_instructions',
  'plot_binary_mode_pen_step_opens_no_window',
  // The store images
  'store_eight_pairs_per_line', 'store_image_short', 'm0_missing', 'm1_missing',
];

const caseFile = (name, file, otherwise) => {
  const path = join(root, 'tests/end_to_end/cases', name, file);
  return existsSync(path) ? readFileSync(path, 'latin1') : otherwise;
};

let session;
before(async () => { session = await browserStart(); });
after(async () => { await session.stop(); });

describe('end-to-end cases through the page', () => {
  for (const name of cases) {
    test(name, async () => {
      const { work, files } = caseLayOut(name);
      const page = await pageOpen(session, '?demo=plotter');
      await commandsSet(page, readFileSync(join(work, 'ElliottIn.dat'), 'latin1'));
      // The store images: the case's own, or those its description makes (a missing one is
      // not chosen); a case with neither runs on the page's zero store.
      if (caseFile(name, 'store') !== undefined || existsSync(join(work, storeImages[0]))
          || existsSync(join(work, storeImages[1]))) {
        await storeImagesUpload(page, work);
      }
      const others = readdirSync(work).filter((file) => file !== 'ElliottIn.dat'
        && !storeImages.includes(file));
      if (others.length > 0) {
        const input = await page.$('#files');
        await input.uploadFile(...others.map((file) => join(work, file)));
        await page.waitForFunction((count) => document.querySelectorAll('#folder tbody tr')
          .length === count, {}, others.length);
      }
      // The keyboard's lines are typed ahead; when the run waits for more, the keyboard's input
      // has ended, which Kill Elliott tells the run.
      const typed = caseFile(name, 'stdin', '').split('\n');
      if (typed.at(-1) === '') typed.pop();
      for (const line of typed) await lineType(page, line);

      await runStart(page);
      await page.waitForFunction(() => document.getElementById('run-state').textContent === 'Ended'
        || document.getElementById('keyboard').classList.contains('waiting'),
      { timeout: 60000, polling: 20 });
      if (await page.$eval('#keyboard', (form) => form.classList.contains('waiting'))) {
        await page.click('#kill');
      }
      const shown = await runEnd(page);
      await screenshot(page, `case-${name}`);

      assert.equal(clockMasked(shown.console), caseFile(name, 'expected'));
      assert.equal(`${shown.status}\n`, caseFile(name, 'status', '0\n'));
      assert.equal(shown.errors, caseFile(name, 'stderr', ''));
      for (const file of readdirSync(files)) {
        const punched = await folderDownload(page, file);
        assert.deepEqual(punched.bytes, readFileSync(join(files, file)), file);
      }
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }
});

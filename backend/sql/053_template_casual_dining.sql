-- Casual Dining: a full-service family menu with starters, mains, pasta and desserts.
INSERT INTO private.merchant_template_content (template_id, content) VALUES ('e1b10000-0000-4000-a000-000000000003', $doc$
{
  "categories": [
    {"key": "starters", "name": "Starters", "description": "To share while you decide", "icon": "utensils", "color": "#F77F00"},
    {"key": "mains", "name": "Mains", "description": "Grill and kitchen favourites", "icon": "utensils-crossed", "color": "#D62828"},
    {"key": "pasta", "name": "Pasta", "description": "Fresh pasta and sauces made in house", "icon": "wheat", "color": "#FCBF49"},
    {"key": "salads", "name": "Salads & Soups", "description": "Lighter plates", "icon": "soup", "color": "#6A994E"},
    {"key": "kids", "name": "Kids Menu", "description": "For guests 12 and under, with a drink", "icon": "baby", "color": "#4CC9F0"},
    {"key": "desserts", "name": "Desserts", "description": "Baked every morning", "icon": "cake-slice", "color": "#B5179E"},
    {"key": "drinks", "name": "Drinks", "description": "Soft drinks, beer and wine", "icon": "glass-water", "color": "#277DA1"}
  ],
  "modifier_groups": [
    {"key": "side", "name": "Choice of Side", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Seasoned Fries", 0, true], ["Mashed Potatoes", 0], ["Steamed Broccoli", 0], ["Side Caesar", 1.50], ["Loaded Baked Potato", 2.00]]},
    {"key": "doneness", "name": "Doneness", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Medium Rare", 0], ["Medium", 0, true], ["Medium Well", 0], ["Well Done", 0]]},
    {"key": "add_protein", "name": "Add Protein", "selection_type": "single", "required": false, "min": 0, "max": 1,
     "options": [["Grilled Chicken", 4.00], ["Shrimp", 5.50], ["Salmon", 7.00]]},
    {"key": "dressing", "name": "Dressing", "selection_type": "single", "required": false, "min": 0, "max": 1,
     "options": [["Ranch", 0, true], ["Blue Cheese", 0], ["Honey Mustard", 0], ["Balsamic", 0]]},
    {"key": "scoop", "name": "Add a Scoop", "selection_type": "single", "required": false, "min": 0, "max": 1,
     "options": [["Vanilla Ice Cream", 1.50], ["Whipped Cream", 0.75]]}
  ],
  "items": [
    ["starters", "Spinach Artichoke Dip", "Creamy three-cheese dip with warm tortilla chips", 10.99, "B", []],
    ["starters", "Crispy Calamari", "Lightly fried with marinara and lemon aioli", 12.49, "R", []],
    ["starters", "Buffalo Wings", "Ten wings tossed in buffalo sauce, celery and blue cheese", 13.99, "BS", ["dressing"]],
    ["starters", "Loaded Potato Skins", "Cheddar, bacon, sour cream and chives", 9.99, "", []],
    ["mains", "Classic Cheeseburger", "Half-pound patty, cheddar, lettuce, tomato, brioche bun", 14.99, "B", ["doneness", "side"]],
    ["mains", "Baby Back Ribs (Half Rack)", "Slow-roasted and glazed with house barbecue sauce", 19.99, "R", ["side"]],
    ["mains", "Grilled Salmon", "Lemon-herb butter, rice pilaf and seasonal vegetables", 21.99, "", ["side"]],
    ["mains", "Chicken Fried Steak", "Country gravy, mashed potatoes and green beans", 16.49, "", []],
    ["mains", "Sirloin Steak (8 oz)", "Char-grilled center-cut sirloin with garlic butter", 22.99, "", ["doneness", "side"]],
    ["mains", "Fish & Chips", "Beer-battered cod, fries, slaw and tartar sauce", 16.99, "", []],
    ["pasta", "Chicken Alfredo", "Fettuccine in parmesan cream with grilled chicken", 17.49, "B", []],
    ["pasta", "Spaghetti & Meatballs", "Slow-simmered marinara and beef-pork meatballs", 15.99, "", []],
    ["pasta", "Cajun Shrimp Penne", "Spicy cream sauce, peppers and blackened shrimp", 18.99, "S", []],
    ["salads", "House Salad", "Greens, tomato, cucumber, carrots and croutons", 7.99, "", ["dressing", "add_protein"]],
    ["salads", "Cobb Salad", "Chicken, bacon, egg, avocado, blue cheese and tomato", 15.49, "R", ["dressing"]],
    ["salads", "French Onion Soup", "Caramelised onion broth under bubbling gruyère", 7.49, "", []],
    ["kids", "Kids Chicken Tenders", "With fries and a small drink", 7.99, "", []],
    ["kids", "Kids Mac & Cheese", "Creamy cheddar macaroni with apple slices", 6.99, "", []],
    ["kids", "Kids Mini Burgers", "Two sliders with fries", 7.99, "", []],
    ["desserts", "Molten Chocolate Cake", "Warm chocolate cake with a gooey centre", 8.49, "B", ["scoop"]],
    ["desserts", "New York Cheesecake", "With strawberry sauce", 7.99, "", []],
    ["desserts", "Apple Crisp", "Baked apples, oat crumble and caramel", 7.49, "", ["scoop"]],
    ["drinks", "Soft Drink", "Free refills", 2.99, "", []],
    ["drinks", "Fresh Brewed Iced Tea", "Free refills", 2.99, "", []],
    ["drinks", "Draft Beer", "Ask about our local taps", 5.99, "", []],
    ["drinks", "House Wine", "Red or white, by the glass", 7.99, "", []]
  ],
  "tables": [
    {"section": "Main Dining", "shape": "square", "capacity": 4, "numbers": ["1", "2", "3", "4", "5", "6", "7", "8"]},
    {"section": "Booths", "shape": "rectangle", "capacity": 6, "numbers": ["10", "11", "12", "13"]},
    {"section": "Patio", "shape": "round", "capacity": 4, "numbers": ["20", "21", "22"]}
  ]
}
$doc$);
